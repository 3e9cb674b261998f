#include "app/desktop/WindowPlayer.h"

#include <QRandomGenerator>
#include <QTimer>
#include <QWidget>

#include "app/piece/PieceStream.h"
#include "app/piece/StartUp.h"
#include "audio/SoundOut.h"

namespace {

// How often the main thread looks for a piece the device's thread has put aside (each one holds
// 8 MiB); a switch takes one buffer, 23 ms.
constexpr int CollectMilliseconds = 50;

// While paused, how often the player looks whether the device may rest, and how much silence it
// must have been given first: a second, more than it holds, so that the fade-out has been heard.
constexpr int RestLookMilliseconds = 250;
constexpr std::int64_t SilenceBeforeRest = TStreamFormat::SampleRate;

// The numbers the seed dialog invites: 0..10000000, each as likely. Not the pieces' generator,
// whose state decides the music.
std::int32_t RandomSeed() { return static_cast<std::int32_t>(QRandomGenerator::global()->bounded(10000001)); }

}  // namespace

TWindowPlayer::TWindowPlayer(QWidget& Window, std::function<bool()> StartSound)
    : TPlayerControl(&Window),
      Window_(Window),
      StartSound_(std::move(StartSound)),
      Collector_(new QTimer(this)),
      SleepWatch_(new QTimer(this)),
      Rest_(new QTimer(this)) {
  Collector_->setInterval(CollectMilliseconds);
  connect(Collector_, &QTimer::timeout, this, &TWindowPlayer::CollectRetired);
  SleepWatch_->setInterval(SleepWatchMilliseconds);
  connect(SleepWatch_, &QTimer::timeout, this, &TWindowPlayer::WatchSleepTimer);
  Rest_->setInterval(RestLookMilliseconds);
  connect(Rest_, &QTimer::timeout, this, &TWindowPlayer::RestDeviceWhenSilent);
}

std::int64_t TWindowPlayer::CycleFrames() const { return PieceCycleFrames; }

void TWindowPlayer::LoadProgramPiece(std::int32_t Seed) {
  Live_.Load(ProgramPiece);
  Seed_ = Seed;
  emit PieceChanged();
}

void TWindowPlayer::SoundStarted() {
  SoundRuns_ = true;
  UpdateSleepWatch();
  SetStatus(TStatus::Playing);
}

// Looked at only while a timer may still end, so that a window without one wakes no more often
// than before: while one is chosen, while a cancel has not reached the device's thread yet, and
// while an end waits to be taken over.
void TWindowPlayer::UpdateSleepWatch() {
  const TSleepTimer& Timer = Live_.SleepTimer();
  const bool Needed = SoundRuns_ && (SleepChosen_ || !Timer.RequestTaken() || Timer.RanOut());
  if (!Needed) SleepWatch_->stop();
  else if (!SleepWatch_->isActive()) SleepWatch_->start();
}

void TWindowPlayer::SoundStopped() {
  Closed_ = true;
  SoundRuns_ = false;
  Collector_->stop();
  SleepWatch_->stop();
  Rest_->stop();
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
    HearAtOnce();
    Collector_->start();
  } else {
    Live_.Load(std::move(Piece));
    SoundRuns_ = StartSound_();
  }
  emit PieceChanged();
  SetStatus(SoundRuns_ ? TStatus::Playing : TStatus::Stopped);
}

void TWindowPlayer::StopAfter(std::int64_t Frames) {
  Live_.SleepTimer().Set(Frames);
  SleepChosen_ = Frames;
  UpdateSleepWatch();
  emit SleepTimerChanged();
}

void TWindowPlayer::DontStop() {
  Live_.SleepTimer().Cancel();
  SleepChosen_.reset();
  UpdateSleepWatch();
  emit SleepTimerChanged();
}

std::optional<std::int64_t> TWindowPlayer::SleepRemainingFrames() const {
  if (!SleepChosen_) return std::nullopt;
  return Live_.SleepTimer().RemainingFrames();
}

void TWindowPlayer::WatchSleepTimer() {
  TSleepTimer& Timer = Live_.SleepTimer();
  if (Timer.RanOut()) {
    // The timer holds the sound silent since its end; the pause keeps it so from now on, and
    // Play resumes from the frame after the end. A timer chosen in the moment the last one
    // ended goes too, so that the menu and the player agree: no timer.
    Live_.Pause(true);
    Timer.Cancel();
    Timer.TakeOver();
    SleepChosen_.reset();
    if (Status_ == TStatus::Playing) SetStatus(TStatus::Paused);
    Rest_->start();
    emit SleepTimerChanged();
  } else if (SleepChosen_) {
    emit SleepTimerChanged();  // the time left
  }
  UpdateSleepWatch();
}

// What the device holds unheard is taken back, so that the render hook's next buffers, with the
// command's fade, are heard next; a resting device plays again.
void TWindowPlayer::HearAtOnce() {
  if (!SoundRuns_) return;
  if (SoundPaused()) SoundResume(TLivePlayer::MostTakenBackFrames);
  else SoundTakeBack(TLivePlayer::MostTakenBackFrames);
}

void TWindowPlayer::RestDeviceWhenSilent() {
  if (!SoundRuns_ || Status_ == TStatus::Playing) {
    Rest_->stop();
  } else if (Live_.SilentFrames() >= SilenceBeforeRest) {
    SoundPause();
    Rest_->stop();
  }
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
    HearAtOnce();
    SetStatus(TStatus::Playing);
  } else if (Status_ == TStatus::Stopped && Seed_) {
    PlaySeed(*Seed_);  // from the piece's start: a fresh piece of the same number
  }
}

void TWindowPlayer::Pause() {
  if (Status_ != TStatus::Playing) return;
  Live_.Pause(true);
  HearAtOnce();
  SetStatus(TStatus::Paused);
  Rest_->start();
}

void TWindowPlayer::PlayPause() {
  if (Status_ == TStatus::Playing) Pause();
  else Play();
}

void TWindowPlayer::Stop() {
  if (Status_ == TStatus::Stopped) return;
  const bool WasPlaying = Status_ == TStatus::Playing;
  Live_.Pause(true);
  if (WasPlaying) HearAtOnce();
  SetStatus(TStatus::Stopped);
  Rest_->start();
}

void TWindowPlayer::Next() { PlaySeed(RandomSeed()); }

void TWindowPlayer::Raise() {
  Window_.setWindowState(Window_.windowState() & ~Qt::WindowMinimized);
  Window_.raise();
  Window_.activateWindow();
}

void TWindowPlayer::Quit() { Window_.close(); }
