// A piece written to a file on a thread of its own, at a lower priority than the sound and the
// window, so that the piece being played keeps its real-time share of the processors while a
// save uses whatever is left. The owner polls it; nothing here calls back into the owner's thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "app/files/PieceFileRender.h"

// How much the render's threads are lowered: nice's own default step, from 0 to 10 on the
// desktop's -20..19 scale. A nice-0 thread (the sound device's, the window's) then outweighs
// each of them about 9 to 1 whenever both want a processor, and wakes ahead of them; on an idle
// processor they still run at full speed. Lower (19, or SCHED_IDLE) would starve a save for as
// long as anything else keeps the processors busy, a compiler or a game.
inline constexpr int BackgroundNiceIncrement = 10;

// Threads for a save while the piece plays: all processors but one, at least one. The one left
// is for the sound device's thread and the window.
int BackgroundRenderThreads();

class TBackgroundRender {
 public:
  // Starts at once. The render's thread lowers itself by BackgroundNiceIncrement before it
  // creates the engine's tick workers, which inherit it.
  explicit TBackgroundRender(TRenderRequest Request);
  // Asks it to stop and waits for the thread: an unfinished file is left nowhere.
  ~TBackgroundRender();
  TBackgroundRender(const TBackgroundRender&) = delete;
  TBackgroundRender& operator=(const TBackgroundRender&) = delete;

  const TRenderRequest& Request() const { return Request_; }
  std::int64_t FramesDone() const { return FramesDone_.load(std::memory_order_relaxed); }
  // Ends the render at its next buffer, without a file. Any thread.
  void Stop() { StopRequested_.store(true, std::memory_order_relaxed); }
  // True once the thread has nothing more to do; Outcome() is then final.
  bool Finished() const { return Finished_.load(std::memory_order_acquire); }
  // Only after Finished() returned true.
  const TRenderOutcome& Outcome() const { return Outcome_; }

 private:
  void Run();

  const TRenderRequest Request_;
  std::atomic<std::int64_t> FramesDone_{0};
  std::atomic<bool> StopRequested_{false};
  std::atomic<bool> Finished_{false};  // released after Outcome_ is written
  TRenderOutcome Outcome_;
  std::thread Thread_;  // last: starts after everything above exists
};
