// The window's player: the piece playing on the running device, another piece in its place,
// pause, resume and stop, as the window's menu and the desktop's media controls ask for them.
// The pieces are composed here on the main thread and handed to the render hook (TLivePlayer),
// which switches and fades on the device's thread.
#pragma once

#include <functional>

#include "app/LivePlayer.h"
#include "app/PlayerControl.h"

class QTimer;
class QWidget;

class TWindowPlayer final : public TPlayerControl {
  Q_OBJECT

 public:
  // Window is raised by Raise and closed by Quit. StartSound starts the device when a piece is
  // chosen while it does not run (the number typed at start was not one, or the device could not
  // be opened); it says so itself when it cannot, and returns whether the sound runs.
  TWindowPlayer(QWidget& Window, std::function<bool()> StartSound);

  // Before the sound starts: the program's piece, composed from Seed, is the first one played.
  void LoadProgramPiece(std::int32_t Seed);
  // The device runs from now on (Playing), or has stopped for good at the window's close: the
  // pieces are freed and nothing is played any more.
  void SoundStarted();
  void SoundStopped();

  // Composes the piece for Seed and plays it from its start in place of the current one, even
  // when paused or stopped.
  void PlaySeed(std::int32_t Seed);

  // The render hook's work, on the device's thread.
  void RenderAudio() { Live_.RenderAudio(); }

  TStatus Status() const override { return Status_; }
  std::optional<std::int32_t> Seed() const override { return Seed_; }
  std::int64_t PositionFrames() const override { return Live_.PositionFrames(); }
  std::int64_t CycleFrames() const override;

  void Play() override;
  void Pause() override;
  void PlayPause() override;
  void Stop() override;
  void Next() override;
  void Raise() override;
  void Quit() override;

 private:
  void SetStatus(TStatus Status);
  void CollectRetired();

  QWidget& Window_;
  std::function<bool()> StartSound_;
  TLivePlayer Live_;
  QTimer* Collector_;  // runs while a switch is under way, to free the piece replaced
  std::optional<std::int32_t> Seed_;
  TStatus Status_ = TStatus::Stopped;
  bool SoundRuns_ = false;
  bool Closed_ = false;
};
