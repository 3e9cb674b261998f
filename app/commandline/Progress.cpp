/*
 * Draws a progress line on stderr, only when stderr is a terminal. Update redraws at most every
 * 100 ms, and Finish draws the full bar once more, then ends the line.
 */
#include "app/commandline/Progress.h"

#include <unistd.h>

#include <cstdio>
#include <string>

TProgressBar::TProgressBar(std::int64_t TotalFrames, int SampleRate)
    : Enabled_(isatty(STDERR_FILENO) == 1),
      Total_(TotalFrames),
      SampleRate_(SampleRate),
      Start_(std::chrono::steady_clock::now()),
      LastDraw_(Start_) {}

void TProgressBar::Update(std::int64_t FramesDone) {
  if (!Enabled_) return;
  const auto Now = std::chrono::steady_clock::now();
  if (Now - LastDraw_ < std::chrono::milliseconds(100)) return;
  LastDraw_ = Now;
  Draw(FramesDone);
}

void TProgressBar::Finish() {
  if (!Enabled_) return;
  Draw(Total_);
  std::fputc('\n', stderr);
}

void TProgressBar::Draw(std::int64_t FramesDone) {
  constexpr int Width = 30;
  // With no frames to render the bar counts as full, which also avoids dividing by zero.
  const double Fraction = Total_ > 0 ? double(FramesDone) / double(Total_) : 1.0;
  const double Elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start_).count();
  // Frames divided by the rate give seconds of sound, then divided by wall time: 441000 frames at
  // 44100 in 2 s gives 5.0x.
  const double Speed = Elapsed > 0 ? double(FramesDone) / SampleRate_ / Elapsed : 0.0;
  const int Filled = int(Fraction * Width);
  const std::string Bar = std::string(Filled, '#') + std::string(Width - Filled, '.');
  const int Seconds = int(Elapsed);
  std::fprintf(stderr, "\r[%s] %3d%%  %d:%02d elapsed  %.1fx real time ", Bar.c_str(), int(Fraction * 100),
               Seconds / 60, Seconds % 60, Speed);
  std::fflush(stderr);
}
