// The sleep timer: lets the piece be heard for a while longer, fades it out and then holds the
// sound silent, for the render hooks of the window and of the windowless player.
//
// It counts frames heard: buffers in which a piece sounds, whichever piece it is (the timer goes
// on across a change of number). Silent buffers, paused or with nothing loaded, are not counted:
// a pause holds the timer.
//
// Set with D frames, it starts at the start of the next buffer. Its end E is D rounded up to a
// whole number of buffers, so that no buffer is cut short. The last L = min(LongestFadeFrames, D)
// frames before E fade out with the same exact integer arithmetic as the player's own fades:
// frame k = 0..L-1 of the fade becomes, in each channel,
//   sample * (L - k) / L    (C++'s division, which truncates toward zero)
// so the fade starts at full level and its last frame is at 1/L. When a buffer also carries a
// switch's or a pause's own fade, that fade is applied first, then this one: the timer scales
// whatever is heard.
//
// Frames the device took back unheard are taken back from the count too (TakeBack), so that they
// are counted and faded again as they are heard; E may then fall inside a buffer, and the frames
// of that buffer from E on are silent.
//
// After the buffer that reaches E, the timer is off and holds the sound: the render hook keeps its
// buffers silent (Holding) until the main thread has taken over (RanOut, then TakeOver); the
// window pauses its player then, the windowless player ends.
//
// Threads: Set, Cancel, RemainingFrames, RanOut and TakeOver belong to the main thread;
// TakeRequest, Heard, TakeBack and Holding to the thread filling buffers. They meet only in atomics: the
// request (numbered, so that the filling thread tells a new one from the last it took, and the
// main thread knows whether it has been taken), the frames left, and the counts of ends reached
// and taken over. Nothing allocates or waits.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <optional>

#include "runtime/StreamFormat.h"

class TSleepTimer {
 public:
  static constexpr std::int64_t BufferFrames = TStreamFormat::BufferFrames;
  // The longest timer: a request holds its frames in 32 bits (27 hours).
  static constexpr std::int64_t LongestFrames = 0xFFFFFFFF;
  // 30 s: long enough to fall asleep to, short enough not to lose much of a short timer.
  static constexpr std::int64_t LongestFadeFrames = std::int64_t{30} * TStreamFormat::SampleRate;

  // E and L for a timer of Frames frames (Frames > 0).
  static constexpr std::int64_t EndFrames(std::int64_t Frames) {
    return (Frames + BufferFrames - 1) / BufferFrames * BufferFrames;
  }
  static constexpr std::int64_t FadeFrames(std::int64_t Frames) {
    return Frames < LongestFadeFrames ? Frames : LongestFadeFrames;
  }

  // Main thread: starts the timer afresh with Frames > 0 (in place of any other; at most
  // LongestFrames), or turns it off, from the start of the next buffer.
  void Set(std::int64_t Frames) { Ask(static_cast<std::uint32_t>(std::min(Frames, LongestFrames))); }
  void Cancel() { Ask(0); }

  // Main thread: the frames the timer still lets be heard, until E; empty while it is off. A
  // timer just set counts in full until the filling thread takes it; after that, up to date to
  // within a buffer.
  std::optional<std::int64_t> RemainingFrames() const;

  // Main thread: whether the filling thread has taken the latest Set or Cancel. Until it has, a
  // timer cancelled a moment ago may still reach its end.
  bool RequestTaken() const {
    return Number(Request_.load(std::memory_order_relaxed)) == Taken_.load(std::memory_order_acquire);
  }

  // Main thread: whether the timer has reached its end since the last TakeOver; the sound stays
  // silent until then.
  bool RanOut() const { return Ends_.load(std::memory_order_acquire) != TakenOver_.load(std::memory_order_relaxed); }
  // Main thread, after RanOut, once the caller keeps the sound silent on its own (the player is
  // paused): the timer holds it no longer. Release: the filling thread that sees the hold lifted
  // sees the caller's pause too.
  void TakeOver() { TakenOver_.store(Ends_.load(std::memory_order_acquire), std::memory_order_release); }

  // Filling thread, at the start of every buffer, heard or not: takes what the main thread set.
  // True when it took a request it had not taken before.
  bool TakeRequest();
  // Filling thread: Samples holds a buffer (BufferFrames stereo frames) in which the piece is
  // heard, with any other fade already applied. Applies the timer's fade and counts the buffer;
  // true when it was the last one.
  bool Heard(std::int16_t* Samples);
  // Filling thread: the last Frames frames counted were not heard after all (the device took
  // them back); they count again when heard. Never across the timer's end: the caller keeps
  // take-backs after it.
  void TakeBack(std::int64_t Frames);
  // Filling thread: the end was reached and the main thread has not taken over yet: everything
  // must stay silent.
  bool Holding() const { return Ends_.load(std::memory_order_relaxed) != TakenOver_.load(std::memory_order_acquire); }

 private:
  // A request: its number in the high 32 bits, its frames (0: off) in the low ones.
  void Ask(std::uint32_t Frames) {
    Request_.store(std::uint64_t{++Requests_} << 32 | Frames, std::memory_order_relaxed);
  }
  static std::uint32_t Number(std::uint64_t Request) { return static_cast<std::uint32_t>(Request >> 32); }
  static std::int64_t FramesOf(std::uint64_t Request) { return static_cast<std::uint32_t>(Request); }

  // Shared between the threads.
  std::atomic<std::uint64_t> Request_{0};    // main → filling thread; number 0: none yet
  std::atomic<std::uint32_t> Taken_{0};      // the number of the last request taken; filling → main
  std::atomic<std::int64_t> Remaining_{-1};  // filling → main thread; -1: off
  std::atomic<std::uint64_t> Ends_{0};       // ends reached; written by the filling thread
  std::atomic<std::uint64_t> TakenOver_{0};  // of those, taken over; written by the main thread

  // The main thread's own.
  std::uint32_t Requests_ = 0;

  // The filling thread's own.
  std::int64_t End_ = 0;   // E; 0 while off
  std::int64_t Fade_ = 0;  // L
  std::int64_t Heard_ = 0;  // frames counted since the timer was set
};
