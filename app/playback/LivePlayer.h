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
// The sleep timer (SleepTimer.h) counts every buffer in which a piece is heard, the fading ones
// included, and scales it after these fades. When it runs out the piece stays silent as if
// paused, with nothing rendered, until the main thread pauses the player and takes over; the
// piece then resumes as from a pause, fading in from the frame after the timer's end.
//
// Taking back: the sound device may take back what it was given and has not played yet (a pause,
// a resume or another piece is then heard at once instead of after the half second the device
// holds). The next buffer it asks for then starts at an earlier stream frame, the first one not
// heard (SoundTargetFrame), and the player goes on from there as if the frames after it had never
// been made: it decides afresh at that frame, so the fade starts at the frame being heard. The
// piece cannot be rendered again, so the player keeps a history: the frames it gave out, and the
// frames of the current piece the engine rendered. The frames taken back are made again from it,
// and the engine renders only what lies beyond.
//
// The player works in blocks of BufferFrames frames, deciding at the start of each as described
// above; without a take-back the blocks are the buffers, and the stream is the same as it always
// was. A take-back lands inside a stretch of blocks of one kind (the piece at full level, or
// silence) that followed the last change; a change is a fade, a piece taken, the sleep timer set,
// cancelled or ended, or a change between silence and the piece. What lies between the frame taken
// back and the end of the last change is given again as it was, so no fade or change is ever cut,
// and the next block begins where that stretch begins. A take-back reaches at most
// MostTakenBackFrames; the device takes back nothing beyond.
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

#include "app/playback/SleepTimer.h"
#include "runtime/StreamFormat.h"

class TPiece;

class TLivePlayer {
 public:
  static constexpr int BufferFrames = TStreamFormat::BufferFrames;
  static constexpr int FadeFrames = BufferFrames;
  // The history: frames given out, and frames of the current piece rendered (1.5 s each).
  static constexpr int HistoryFrames = 65536;
  // Far more than a sound device holds (about half a second), and within the history with room
  // for the block made ahead and for a fade.
  static constexpr std::uint32_t MostTakenBackFrames = HistoryFrames / 2;

  TLivePlayer();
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

  // Frames of the current piece played so far, the ones waiting in the device included; any thread.
  std::int64_t PositionFrames() const { return Position_.load(std::memory_order_relaxed); }

  // Frames of silence given out since the piece was last heard (none while it plays); any thread.
  // Once the device has been given more silence than it holds, everything heard before has been
  // played, and the device may stop.
  std::int64_t SilentFrames() const { return Silent_.load(std::memory_order_relaxed); }

  // The sleep timer of what this player plays; its main-thread side is the caller's.
  TSleepTimer& SleepTimer() { return Sleep_; }
  const TSleepTimer& SleepTimer() const { return Sleep_; }

  // The render hook: renders one buffer of BufferFrames stereo frames into SoundTarget, which
  // starts at stream frame SoundTargetFrame.
  void RenderAudio();

 private:
  enum TFade { Plain, FadeOut, FadeIn };
  // What a block was, for take-backs: silence, the piece at full level, or a change.
  enum TBlockKind { SilentBlock, PieceBlock, ChangeBlock };
  static void Fade(std::int16_t* Samples, TFade Kind);
  void RenderCurrent(TFade Kind);
  void ReadPiece(std::int16_t* Out, int Frames);
  void MakeBlock();
  TBlockKind DecideBlock();
  void TakeBack(std::uint64_t Frame);
  void Restart();
  void Delete(TPiece* Piece) const;

  // Shared between the threads.
  std::atomic<TPiece*> Offered_{nullptr};  // main → filling thread; release/acquire
  std::atomic<TPiece*> Retired_{nullptr};  // filling → main thread; release/acquire
  std::atomic<bool> PauseWanted_{false};
  std::atomic<std::int64_t> Position_{0};
  std::atomic<std::int64_t> Silent_{0};
  // Pieces the filling thread has taken, counted after it put the one replaced aside (release),
  // so that the main thread knows when nothing more will be put aside.
  std::atomic<std::uint64_t> Taken_{0};

  TSleepTimer Sleep_;

  // The main thread's: pieces offered that the filling thread will take (not superseded).
  std::uint64_t ToBeTaken_ = 0;

  // The filling thread's own (the main thread's only while nothing renders).
  TPiece* Current_ = nullptr;
  bool Heard_ = false;  // the last block held the piece, so leaving it needs a fade
  std::int64_t Cursor_ = 0;    // frames of the current piece given out
  std::int64_t Rendered_ = 0;  // frames of the current piece the engine has rendered (>= Cursor_)
  // Stream frames: the next to make, the next to give out, and the end of the last change (no
  // take-back changes what comes before it). Anchored_: the first buffer after Load sets them.
  std::uint64_t Made_ = 0, Given_ = 0, Floor_ = 0;
  bool Anchored_ = false;
  TBlockKind LastKind_ = SilentBlock;
  std::unique_ptr<std::int16_t[]> Played_;  // ring: stream frame f at f % HistoryFrames
  std::unique_ptr<std::int16_t[]> Piece_;   // ring: frame p of the current piece at p % HistoryFrames
  std::int16_t Block_[2 * BufferFrames] = {};

  // Never deleted: the piece given to Load(TPiece&).
  TPiece* Unowned_ = nullptr;
};
