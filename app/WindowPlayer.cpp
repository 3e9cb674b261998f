#include "app/WindowPlayer.h"

#include <QRandomGenerator>
#include <QTimer>
#include <QWidget>

#include "app/RenderCommand.h"
#include "app/StartUp.h"

namespace {

// How often the main thread looks for a piece the device's thread has put aside (each one holds
// 8 MiB); a switch takes one buffer, 23 ms.
constexpr int CollectMilliseconds = 50;

// The numbers the seed dialog invites: 0..10000000, each as likely. Not the pieces' generator,
// whose state decides the music.
std::int32_t RandomSeed() { return static_cast<std::int32_t>(QRandomGenerator::global()->bounded(10000001)); }

}  // namespace

TWindowPlayer::TWindowPlayer(QWidget& Window, std::function<bool()> StartSound)
    : TPlayerControl(&Window), Window_(Window), StartSound_(std::move(StartSound)), Collector_(new QTimer(this)) {
  Collector_->setInterval(CollectMilliseconds);
  connect(Collector_, &QTimer::timeout, this, &TWindowPlayer::CollectRetired);
}

std::int64_t TWindowPlayer::CycleFrames() const { return PieceCycleFrames; }

void TWindowPlayer::LoadProgramPiece(std::int32_t Seed) {
  Live_.Load(ProgramPiece);
  Seed_ = Seed;
  emit PieceChanged();
}

void TWindowPlayer::SoundStarted() {
  SoundRuns_ = true;
  SetStatus(TStatus::Playing);
}

void TWindowPlayer::SoundStopped() {
  Closed_ = true;
  SoundRuns_ = false;
  Collector_->stop();
  Live_.Load(nullptr);  // nothing renders any more: every piece but the program's is deleted
  SetStatus(TStatus::Stopped);
}

void TWindowPlayer::PlaySeed(std::int32_t Seed) {
  if (Closed_) return;
  auto Piece = std::make_unique<TPiece>();
  StartUpWithoutWindow(*Piece, Seed);
  Live_.Pause(false);
  Seed_ = Seed;
  if (SoundRuns_) {
    Live_.Offer(std::move(Piece));
    Collector_->start();
  } else {
    Live_.Load(std::move(Piece));
    SoundRuns_ = StartSound_();
  }
  emit PieceChanged();
  SetStatus(SoundRuns_ ? TStatus::Playing : TStatus::Stopped);
}

void TWindowPlayer::CollectRetired() {
  if (!Live_.CollectRetired()) Collector_->stop();
}

void TWindowPlayer::SetStatus(TStatus Status) {
  if (Status == Status_) return;
  Status_ = Status;
  emit StatusChanged();
}

void TWindowPlayer::Play() {
  if (Status_ == TStatus::Paused) {
    Live_.Pause(false);
    SetStatus(TStatus::Playing);
  } else if (Status_ == TStatus::Stopped && Seed_) {
    PlaySeed(*Seed_);  // from the piece's start: a fresh piece of the same number
  }
}

void TWindowPlayer::Pause() {
  if (Status_ != TStatus::Playing) return;
  Live_.Pause(true);
  SetStatus(TStatus::Paused);
}

void TWindowPlayer::PlayPause() {
  if (Status_ == TStatus::Playing) Pause();
  else Play();
}

void TWindowPlayer::Stop() {
  if (Status_ == TStatus::Stopped) return;
  Live_.Pause(true);
  SetStatus(TStatus::Stopped);
}

void TWindowPlayer::Next() { PlaySeed(RandomSeed()); }

void TWindowPlayer::Raise() {
  Window_.setWindowState(Window_.windowState() & ~Qt::WindowMinimized);
  Window_.raise();
  Window_.activateWindow();
}

void TWindowPlayer::Quit() { Window_.close(); }
