#include "app/LivePlayer.h"

#include "app/Piece.h"
#include "audio/SoundOut.h"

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

void TLivePlayer::RenderCurrent(TFade Kind) {
  Current_->Synth->Render(SoundTarget, BufferFrames);
  if (Kind != Plain) Fade(SoundTarget, Kind);
  Position_.store(Position_.load(std::memory_order_relaxed) + BufferFrames, std::memory_order_relaxed);
}

void TLivePlayer::RenderAudio() {
  // A piece is taken only when the one put aside before has been collected: the slot holds one.
  TPiece* Next = nullptr;
  if (Retired_.load(std::memory_order_acquire) == nullptr) Next = Offered_.exchange(nullptr, std::memory_order_acquire);
  if (Next) {
    const bool FadeThisBuffer = Current_ != nullptr && Heard_;
    if (FadeThisBuffer) RenderCurrent(FadeOut);
    // Release: pairs with CollectRetired's acquire.
    if (Current_) Retired_.store(Current_, std::memory_order_release);
    Taken_.fetch_add(1, std::memory_order_release);
    Current_ = Next;
    Heard_ = false;
    Position_.store(0, std::memory_order_relaxed);
    if (FadeThisBuffer) return;  // the new piece begins with the next buffer
  }
  if (!Current_) return;
  if (PauseWanted_.load(std::memory_order_relaxed)) {
    if (Heard_) RenderCurrent(FadeOut);
    Heard_ = false;  // and from now on silence, with nothing rendered
    return;
  }
  RenderCurrent(Heard_ || Position_.load(std::memory_order_relaxed) == 0 ? Plain : FadeIn);
  Heard_ = true;
}
