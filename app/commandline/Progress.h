// A one-line progress bar on standard error for long renders: percent, elapsed time and speed as
// a multiple of real time. Silent when standard error is not a terminal.
#pragma once

#include <chrono>
#include <cstdint>

class TProgressBar {
 public:
  TProgressBar(std::int64_t TotalFrames, int SampleRate);
  void Update(std::int64_t FramesDone);  // cheap: redraws at most ten times a second
  void Finish();                         // ends the line

 private:
  void Draw(std::int64_t FramesDone);

  bool Enabled_;
  std::int64_t Total_;
  int SampleRate_;
  std::chrono::steady_clock::time_point Start_, LastDraw_;
};
