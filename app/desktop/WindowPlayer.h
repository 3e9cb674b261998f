// The window's player: the piece playing on the running device, another piece in its place,
// pause, resume and stop, as the window's menu and the desktop's media controls ask for them, and
// the sleep timer that pauses it. The pieces are composed here on the main thread and handed to
// the render hook (TLivePlayer), which switches and fades on the device's thread.
//
// Each command is heard at once: the device is asked to take back what it holds unheard, so that
// the render hook's fade starts at the frame being heard. Once paused (or stopped) and silent for
// longer than the device holds, the device itself pauses, so that a paused player costs nothing;
// playing again resumes it.
#pragma once

#include <functional>

#include "app/mpris/PlayerControl.h"
#include "app/playback/LivePlayer.h"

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

  // The sleep timer (app/playback/SleepTimer.h): once Frames of sound have been heard from now
  // on, whatever the piece, the last 30 s of them fading out, the player pauses (Paused). Replaces
  // any timer running; DontStop turns it off.
  void StopAfter(std::int64_t Frames);
  void DontStop();
  // The frames chosen, while the timer runs.
  std::optional<std::int64_t> SleepTimerFrames() const { return SleepChosen_; }
  // The frames the timer still lets be heard, while it runs.
  std::optional<std::int64_t> SleepRemainingFrames() const;
  // How often the timer is looked at while the sound runs: its end is acted on, and the time left
  // said, at most this late.
  static constexpr int SleepWatchMilliseconds = 250;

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

 signals:
  // The timer was chosen, turned off or has run out, or (while it runs) its time left has moved on.
  void SleepTimerChanged();

 private:
  void SetStatus(TStatus Status);
  void CollectRetired();
  void WatchSleepTimer();
  void UpdateSleepWatch();
  void HearAtOnce();
  void RestDeviceWhenSilent();

  QWidget& Window_;
  std::function<bool()> StartSound_;
  TLivePlayer Live_;
  QTimer* Collector_;  // runs while a switch is under way, to free the piece replaced
  QTimer* SleepWatch_;  // runs while the sound runs and a timer may end (UpdateSleepWatch)
  QTimer* Rest_;  // runs while paused or stopped until the device rests
  std::optional<std::int64_t> SleepChosen_;
  std::optional<std::int32_t> Seed_;
  TStatus Status_ = TStatus::Stopped;
  bool SoundRuns_ = false;
  bool Closed_ = false;
};
