// The window's render hook: plays one piece at a time on the running device, and lets the main
// thread hand it another piece, pause and resume, without a click and without touching the device.
//
// Everything is decided at the start of a buffer of BufferFrames frames, on the thread that
// fills it:
// - another piece offered: this buffer is the old piece fading out (if it was heard), and the new
//   piece plays from its first frame at full level from the next buffer on (a piece starts from
//   silence: its voices attack from 0, so it needs no fade-in);
// - pause asked: this buffer is the piece fading out, and the following ones stay silent without
//   rendering anything;
// - resume: the piece goes on from the frame after the fade-out, fading in over this buffer
//   (unless it is still at its first frame), then at full level. No frame is skipped or repeated.
//
// Fades are exact integer arithmetic on each 16-bit sample, per frame i = 0..1023 of the buffer:
//   fade-out: sample * (1024 - i) / 1024   (full level down to 1/1024)
//   fade-in:  sample * (i + 1) / 1024      (1/1024 up to full level)
// with C++'s division, which truncates toward zero.
//
// Threads: Load, Offer, Pause, CollectRetired and the destructor belong to the main thread;
// RenderAudio to the thread filling buffers. They meet only in atomics: the offered piece, the
// retired piece, the pause request, the position and the count of pieces taken. The filling
// thread allocates and frees nothing: it takes an offered piece only when the retired slot is
// empty, puts the piece it replaces there, and the main thread deletes it (pieces hold an 8 MiB
// grid).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

class TPiece;

class TLivePlayer {
 public:
  static constexpr int BufferFrames = 1024;  // what the sound service asks for per buffer
  static constexpr int FadeFrames = BufferFrames;

  TLivePlayer() = default;
  TLivePlayer(const TLivePlayer&) = delete;
  TLivePlayer& operator=(const TLivePlayer&) = delete;
  // Deletes every piece it owns: only once nothing renders any more (the sound has stopped).
  ~TLivePlayer();

  // While nothing renders (before the sound starts, or after it stopped): Piece plays from the
  // next buffer on at full level (it has not been played yet), in place of any other. The first
  // form is for a piece the player does not own (the program's piece, kept for the life of the
  // process).
  void Load(TPiece& Unowned);
  void Load(std::unique_ptr<TPiece> Piece);

  // While the sound plays: Piece replaces the current one at the start of the next buffer. A piece
  // offered earlier and not yet taken is dropped (deleted here).
  void Offer(std::unique_ptr<TPiece> Piece);

  // Fades out and keeps the place; false fades back in from the same place.
  void Pause(bool Paused) { PauseWanted_.store(Paused, std::memory_order_relaxed); }

  // Deletes the piece the filling thread has put aside after a switch. True while a switch is
  // still under way (a piece offered and not yet taken, or one taken and its predecessor not yet
  // collected): call again later.
  bool CollectRetired();

  // Frames of the current piece rendered so far; any thread.
  std::int64_t PositionFrames() const { return Position_.load(std::memory_order_relaxed); }

  // The render hook: renders one buffer of BufferFrames stereo frames into SoundTarget, which the
  // sound service has cleared.
  void RenderAudio();

 private:
  enum TFade { Plain, FadeOut, FadeIn };
  static void Fade(std::int16_t* Samples, TFade Kind);
  void RenderCurrent(TFade Kind);
  void Delete(TPiece* Piece) const;

  // Shared between the threads.
  std::atomic<TPiece*> Offered_{nullptr};  // main → filling thread; release/acquire
  std::atomic<TPiece*> Retired_{nullptr};  // filling → main thread; release/acquire
  std::atomic<bool> PauseWanted_{false};
  std::atomic<std::int64_t> Position_{0};
  // Pieces the filling thread has taken, counted after it put the one replaced aside (release),
  // so that the main thread knows when nothing more will be put aside.
  std::atomic<std::uint64_t> Taken_{0};

  // The main thread's: pieces offered that the filling thread will take (not superseded).
  std::uint64_t ToBeTaken_ = 0;

  // The filling thread's own (the main thread's only while nothing renders).
  TPiece* Current_ = nullptr;
  bool Heard_ = false;  // the last buffer rendered held the piece, so leaving it needs a fade

  // Never deleted: the piece given to Load(TPiece&).
  TPiece* Unowned_ = nullptr;
};
