#include "app/playback/SleepTimer.h"

#include <algorithm>

std::optional<std::int64_t> TSleepTimer::RemainingFrames() const {
  const std::uint64_t Request = Request_.load(std::memory_order_relaxed);  // this thread's own
  // Acquire: once the request is taken, the frames left are those of the timer it set, or later.
  if (Number(Request) != Taken_.load(std::memory_order_acquire)) {
    if (FramesOf(Request) == 0) return std::nullopt;
    return EndFrames(FramesOf(Request));
  }
  const std::int64_t Left = Remaining_.load(std::memory_order_relaxed);
  if (Left < 0) return std::nullopt;
  return Left;
}

bool TSleepTimer::TakeRequest() {
  const std::uint64_t Request = Request_.load(std::memory_order_relaxed);
  if (Number(Request) == Taken_.load(std::memory_order_relaxed)) return false;  // taken before (this thread's)
  const std::int64_t Frames = FramesOf(Request);
  End_ = Frames > 0 ? EndFrames(Frames) : 0;
  Fade_ = Frames > 0 ? FadeFrames(Frames) : 0;
  Heard_ = 0;
  Remaining_.store(End_ > 0 ? End_ : -1, std::memory_order_relaxed);
  Taken_.store(Number(Request), std::memory_order_release);
  return true;
}

bool TSleepTimer::Heard(std::int16_t* Samples) {
  if (End_ == 0) return false;
  // The fade covers frames FadeStart..End_-1 of those counted; this buffer holds Heard_ onwards.
  const std::int64_t FadeStart = End_ - Fade_;
  for (std::int64_t i = std::max<std::int64_t>(0, FadeStart - Heard_); i < BufferFrames; ++i) {
    // 0 from E on: after a take-back E may fall inside a buffer, and what follows it is held silent.
    const std::int64_t Gain = std::max<std::int64_t>(0, Fade_ - (Heard_ + i - FadeStart));  // L - k, in 1/L ths
    for (int Channel = 0; Channel < TStreamFormat::Channels; ++Channel) {
      std::int16_t& Sample = Samples[TStreamFormat::Channels * i + Channel];
      // 64 bits: a sample times L (up to 30 s of frames) outgrows 32.
      Sample = static_cast<std::int16_t>(std::int64_t{Sample} * Gain / Fade_);
    }
  }
  Heard_ += BufferFrames;
  if (Heard_ < End_) {
    Remaining_.store(End_ - Heard_, std::memory_order_relaxed);
    return false;
  }
  End_ = 0;
  Remaining_.store(-1, std::memory_order_relaxed);
  // Release: the main thread that sees the end sees the timer off too. Only this thread writes
  // Ends_.
  Ends_.store(Ends_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
  return true;
}

void TSleepTimer::TakeBack(std::int64_t Frames) {
  if (End_ == 0) return;
  Heard_ = std::max<std::int64_t>(0, Heard_ - Frames);
  Remaining_.store(End_ - Heard_, std::memory_order_relaxed);
}
