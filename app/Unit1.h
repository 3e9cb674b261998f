// The main window: it builds the synthesizer, asks for the seed, composes the piece and starts
// the sound when it is created, and stops the sound when it is closed.
#pragma once

#include <QWidget>
#include <optional>
#include <string>

#include "app/RenderAudio.h"
#include "app/SoundDeviceReport.h"
#include "runtime/Method.h"

class QLabel;
class QTimer;

class TForm1 : public QWidget {
  Q_OBJECT

 public:
  // With SeedText the dialog is skipped and the text is converted as if typed into it.
  explicit TForm1(std::optional<std::string> SeedText = std::nullopt, QWidget* Parent = nullptr);

  QLabel* Label1 = nullptr;

  // The render hook the sound service calls once per buffer: one buffer of 1024 frames.
  void RenderAudio();

  // What happened in FormCreate, for the program's exit path and for tests.
  bool Composed() const { return Composed_; }
  bool SoundStarted() const { return SoundStarted_; }

  // Looks at the sound device's losses and returns (every SoundWatchMilliseconds while playing):
  // says each on standard error, and while the device is being looked for, the window's tooltip
  // says so. Nothing modal: the music comes back by itself.
  void WatchSoundDevice();
  static constexpr int SoundWatchMilliseconds = 250;

 protected:
  void FormCreate();
  void FormClose();
  void closeEvent(QCloseEvent* Event) override;

  // Lets the buffers still queued when the hook is cleared play out before the device stops.
  virtual void WaitBeforeStop();

 private:
  std::string AskForSeed();
  void ShowError(const QString& Text);

  std::optional<std::string> SeedText_;
  TPiecePlayer Player_;
  TMethod<> RenderHook_;  // must outlive the sound: the device thread may still call through it
  QTimer* SoundWatch_ = nullptr;
  TSoundDeviceReport SoundReport_;
  bool Composed_ = false;
  bool SoundStarted_ = false;
};

extern TForm1* Form1;

// Texts the user sees.
extern const char* const SeedPrompt;
extern const char* const WindowCaption;
extern const char* const LookingForDeviceHint;  // %1: why the device was lost
