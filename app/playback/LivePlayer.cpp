#include "app/playback/LivePlayer.h"

#include <algorithm>
#include <cstring>

#include "app/piece/Piece.h"
#include "audio/SoundOut.h"

namespace {

constexpr int Channels = TStreamFormat::Channels;

// Copy Frames frames out of and into a ring of TLivePlayer::HistoryFrames frames, from its frame
// At on, going round its end.
void FromRing(const std::int16_t* Ring, std::int64_t At, std::int16_t* To, std::int64_t Frames) {
  constexpr std::int64_t Size = TLivePlayer::HistoryFrames;
  const std::int64_t Start = At % Size, First = std::min(Frames, Size - Start);
  std::memcpy(To, Ring + Channels * Start, Channels * First * sizeof(std::int16_t));
  std::memcpy(To + Channels * First, Ring, Channels * (Frames - First) * sizeof(std::int16_t));
}

void IntoRing(std::int16_t* Ring, std::int64_t At, const std::int16_t* From, std::int64_t Frames) {
  constexpr std::int64_t Size = TLivePlayer::HistoryFrames;
  const std::int64_t Start = At % Size, First = std::min(Frames, Size - Start);
  std::memcpy(Ring + Channels * Start, From, Channels * First * sizeof(std::int16_t));
  std::memcpy(Ring, From + Channels * First, Channels * (Frames - First) * sizeof(std::int16_t));
}

}  // namespace

TLivePlayer::TLivePlayer()
    : Played_(std::make_unique<std::int16_t[]>(Channels * HistoryFrames)),
      Piece_(std::make_unique<std::int16_t[]>(Channels * HistoryFrames)) {}

TLivePlayer::~TLivePlayer() {
  Delete(Offered_.exchange(nullptr));
  Delete(Retired_.exchange(nullptr));
  Delete(Current_);
}

void TLivePlayer::Delete(TPiece* Piece) const {
  if (Piece != Unowned_) delete Piece;
}

void TLivePlayer::Load(TPiece& Unowned) {
  Load(nullptr);
  Unowned_ = Current_ = &Unowned;
}

void TLivePlayer::Load(std::unique_ptr<TPiece> Piece) {
  Delete(Offered_.exchange(nullptr));
  Delete(Retired_.exchange(nullptr));
  ToBeTaken_ = Taken_.load();
  Delete(Current_);
  Current_ = Piece.release();
  Heard_ = false;
  Restart();
  Anchored_ = false;  // the device's stream may start anywhere
  LastKind_ = SilentBlock;
  Silent_.store(0, std::memory_order_relaxed);
}

// The current piece from its first frame, with nothing of it rendered yet.
void TLivePlayer::Restart() {
  Cursor_ = Rendered_ = 0;
  Position_.store(0, std::memory_order_relaxed);
}

void TLivePlayer::Offer(std::unique_ptr<TPiece> Piece) {
  CollectRetired();  // so that the filling thread has room to put the current piece aside
  // Release: the filling thread sees the piece as composed. What comes back was offered before
  // and never taken, so only this thread has it.
  TPiece* Superseded = Offered_.exchange(Piece.release(), std::memory_order_acq_rel);
  if (Superseded) Delete(Superseded);
  else ToBeTaken_ += 1;
}

bool TLivePlayer::CollectRetired() {
  // Acquire: every piece counted as taken has had its predecessor put aside, and the filling
  // thread's last writes into that one happen before it is deleted here.
  const bool AllTaken = Taken_.load(std::memory_order_acquire) == ToBeTaken_;
  Delete(Retired_.exchange(nullptr, std::memory_order_acquire));
  return !AllTaken;
}

void TLivePlayer::Fade(std::int16_t* Samples, TFade Kind) {
  constexpr int N = FadeFrames;
  for (int i = 0; i < N; ++i) {
    const std::int32_t Gain = Kind == FadeOut ? N - i : i + 1;  // in 1/1024ths
    for (int Channel = 0; Channel < 2; ++Channel) {
      std::int16_t& Sample = Samples[2 * i + Channel];
      Sample = static_cast<std::int16_t>(std::int32_t{Sample} * Gain / N);
    }
  }
}

// The current piece's next Frames frames: from the history where the engine rendered them before
// a take-back, then from the engine, whose frames go into the history as they are rendered.
void TLivePlayer::ReadPiece(std::int16_t* Out, int Frames) {
  while (Rendered_ < Cursor_ + Frames) {
    const std::int64_t At = Rendered_ % HistoryFrames;
    const auto Count = static_cast<std::int32_t>(std::min<std::int64_t>(Cursor_ + Frames - Rendered_, HistoryFrames - At));
    Current_->Synth->Render(Piece_.get() + Channels * At, Count);
    Rendered_ += Count;
  }
  FromRing(Piece_.get(), Cursor_, Out, Frames);
  Cursor_ += Frames;
}

void TLivePlayer::RenderCurrent(TFade Kind) {
  ReadPiece(Block_, BufferFrames);
  if (Kind != Plain) Fade(Block_, Kind);
  Sleep_.Heard(Block_);
  Position_.store(Cursor_, std::memory_order_relaxed);
}

// One block into Block_, which is silent to begin with, decided as documented in the header;
// returns what kind of block it was.
TLivePlayer::TBlockKind TLivePlayer::DecideBlock() {
  bool Change = Sleep_.TakeRequest();
  // A piece is taken only when the one put aside before has been collected: the slot holds one.
  TPiece* Next = nullptr;
  if (Retired_.load(std::memory_order_acquire) == nullptr) Next = Offered_.exchange(nullptr, std::memory_order_acquire);
  if (Next) {
    Change = true;
    const bool FadeThisBlock = Current_ != nullptr && Heard_;
    if (FadeThisBlock) RenderCurrent(FadeOut);
    // Release: pairs with CollectRetired's acquire.
    if (Current_) Retired_.store(Current_, std::memory_order_release);
    Taken_.fetch_add(1, std::memory_order_release);
    Current_ = Next;
    Heard_ = false;
    Restart();
    if (FadeThisBlock) return ChangeBlock;  // the new piece begins with the next block
  }
  if (!Current_) return Change ? ChangeBlock : SilentBlock;
  // The timer's hold first: once it lifts, the main thread's pause is seen (SleepTimer.h).
  if (Sleep_.Holding() || PauseWanted_.load(std::memory_order_relaxed)) {
    if (Heard_) {
      RenderCurrent(FadeOut);
      Change = true;
    }
    Heard_ = false;  // and from now on silence, with nothing rendered
    return Change ? ChangeBlock : SilentBlock;
  }
  const TFade Kind = Heard_ || Cursor_ == 0 ? Plain : FadeIn;
  RenderCurrent(Kind);
  // The timer's last block ends at 1/L of full level: what follows needs no fade-out.
  Heard_ = !Sleep_.Holding();
  return Change || Kind != Plain || !Heard_ ? ChangeBlock : PieceBlock;
}

// Makes the block that starts at stream frame Made_ and keeps it in the history.
void TLivePlayer::MakeBlock() {
  std::fill(std::begin(Block_), std::end(Block_), std::int16_t{0});
  const TBlockKind Kind = DecideBlock();
  IntoRing(Played_.get(), static_cast<std::int64_t>(Made_ % HistoryFrames), Block_, BufferFrames);
  const std::uint64_t Start = Made_;
  Made_ += BufferFrames;
  // A change is never taken back, nor what came before the piece started after silence: the
  // blocks a take-back reaches are all of one kind.
  if (Kind == ChangeBlock) Floor_ = Made_;
  else if (Kind != LastKind_) Floor_ = std::max(Floor_, Start);
  LastKind_ = Kind;
  if (Kind == SilentBlock) Silent_.store(Silent_.load(std::memory_order_relaxed) + BufferFrames, std::memory_order_relaxed);
  else Silent_.store(0, std::memory_order_relaxed);
}

// The device took back everything from stream frame Frame on. The blocks since the last change
// are all of one kind; from Frame (or from the end of that change, if later) the player goes back
// to where it was at that frame, and the next block starts there.
void TLivePlayer::TakeBack(std::uint64_t Frame) {
  const std::uint64_t From = std::max(Frame, Floor_);
  const std::int64_t Back = static_cast<std::int64_t>(Made_ - From);
  if (Back == 0) return;
  if (LastKind_ == PieceBlock) {
    // The piece's history must still hold what comes back; it always does within
    // MostTakenBackFrames, and otherwise the stream simply goes on from where it was.
    if (Rendered_ - (Cursor_ - Back) > HistoryFrames) return;
    Cursor_ -= Back;
    Heard_ = Cursor_ > 0;  // back at the piece's first frame, nothing of it has been heard
    Sleep_.TakeBack(Back);
    Position_.store(Cursor_, std::memory_order_relaxed);
  } else {
    Silent_.store(std::max<std::int64_t>(0, Silent_.load(std::memory_order_relaxed) - Back), std::memory_order_relaxed);
  }
  Made_ = From;
}

void TLivePlayer::RenderAudio() {
  const std::uint64_t First = SoundTargetFrame;
  if (!Anchored_ || First > Given_ + MostTakenBackFrames || First + MostTakenBackFrames < Given_) {
    // The first buffer, or one the history cannot place: the stream starts over here.
    Made_ = Given_ = Floor_ = First;
    Anchored_ = true;
  } else if (First < Given_) {
    TakeBack(First);
  }
  while (Made_ < First + BufferFrames) MakeBlock();
  FromRing(Played_.get(), static_cast<std::int64_t>(First % HistoryFrames), SoundTarget, BufferFrames);
  Given_ = First + BufferFrames;
}
