// The main window: it builds the synthesizer, asks for the seed, composes the piece and starts
// the sound when it is created, and stops the sound when it is closed.
#pragma once

#include <QWidget>
#include <optional>
#include <string>

#include "app/desktop/WindowPlayer.h"
#include "app/lists/NumberList.h"
#include "app/playback/RenderAudio.h"
#include "app/playback/SoundDeviceReport.h"
#include "runtime/Method.h"

class QLabel;
class QTimer;

class TForm1 : public QWidget {
  Q_OBJECT

 public:
  // With SeedText the dialog is skipped and the text is converted as if typed into it. With
  // StopAfterFrames the sleep timer is set before anything plays, as if chosen from the menu.
  explicit TForm1(std::optional<std::string> SeedText = std::nullopt,
                  std::optional<std::int64_t> StopAfterFrames = std::nullopt, QWidget* Parent = nullptr);

  QLabel* Label1 = nullptr;

  // The render hook the sound service calls once per buffer: one buffer of the piece.
  void RenderAudio();

  // What happened in FormCreate, for the program's exit path and for tests.
  bool Composed() const { return Composed_; }
  bool SoundStarted() const { return SoundStarted_; }

  // The piece playing, as the menu and the desktop's media controls see and change it.
  TWindowPlayer& Player() { return *Player_; }
  // The recent and favourite numbers, read from the user's configuration folder as it opens.
  TNumberLists& NumberLists() { return Lists_; }

  // The seed dialog again: a number plays in place of the current piece, a bad one is reported
  // as at start and changes nothing, and so does Cancel.
  void AskForAnotherNumber();

  // Looks at the sound device's losses and returns (every SoundWatchMilliseconds while playing):
  // says each on standard error, and while the device is being looked for, the window's tooltip
  // says so instead of the piece's number. Nothing modal: the music comes back by itself.
  void WatchSoundDevice();
  static constexpr int SoundWatchMilliseconds = 250;

 protected:
  void FormCreate();
  void FormClose();
  void closeEvent(QCloseEvent* Event) override;

  // Lets the buffers still queued when the hook is cleared play out before the device stops.
  virtual void WaitBeforeStop();

 private:
  // What was typed; empty after Cancel, Escape or the close box.
  std::optional<std::string> AskForSeed();
  void ShowError(const QString& Text);
  // Installs the render hook and starts the device; says why when it cannot.
  bool StartSound();
  // The tooltip (the device being looked for, else the piece's number; then the sleep timer's
  // time left, while it runs) and the accessible description (the piece's number).
  void ShowHint();

  std::optional<std::string> SeedText_;
  TNumberLists Lists_;
  TWindowPlayer* Player_;
  QString DeviceHint_;  // while the sound device is being looked for
  TMethod<> RenderHook_;  // must outlive the sound: the device thread may still call through it
  QTimer* SoundWatch_ = nullptr;
  TSoundDeviceReport SoundReport_;
  bool Composed_ = false;
  bool SoundStarted_ = false;
};

extern TForm1* Form1;
