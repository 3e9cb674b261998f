// Saving the piece for a number from the window: where (a file dialog, .flac or .wav) and how
// much (the whole cycle or some minutes), then a background render behind a progress dialog with
// Cancel. The dialog is modal to the window but the event loop runs on, so the sound, the window
// and the desktop's media controls keep working while the file is written. The file appears only
// when complete; a Cancel or a failure leaves nothing, and a failure is explained in a box.
#pragma once

#include <QObject>
#include <QPointer>
#include <QProgressDialog>
#include <QString>
#include <cstdint>
#include <memory>

#include "app/files/PieceFileRender.h"

class QTimer;
class QWidget;
class TBackgroundRender;

// A save under way: the render on its thread and the progress dialog. It ends by itself (emits
// Ended, then deletes itself later); deleting it earlier, or its parent window, stops the render
// and leaves no file.
class TSaveProgress : public QObject {
  Q_OBJECT

 public:
  TSaveProgress(const TRenderRequest& Request, QWidget* Window);
  ~TSaveProgress() override;

  QProgressDialog* Dialog() const { return Dialog_; }
  static constexpr int PollMilliseconds = 100;

 signals:
  // Once, when the render's thread has ended; for a failure, after the box saying why is open.
  void Ended(TRenderEnding Ending);

 private:
  void Poll();
  QString ProgressText(std::int64_t FramesDone) const;

  std::unique_ptr<TBackgroundRender> Render_;
  QWidget* Window_;
  QPointer<QProgressDialog> Dialog_;  // the window owns it; it may go first
  QTimer* Poll_;
};

// Asks for the file and the length, then starts the save and returns at once. Returns the save,
// or nullptr when a dialog was cancelled (nothing has then happened).
TSaveProgress* SavePieceWithDialogs(QWidget* Window, std::int32_t Seed);

// The file name offered for a number: "veltikan-42.flac".
QString DefaultSaveFileName(std::int32_t Seed);
// The folder offered: the user's music folder where there is one, else the home folder.
QString DefaultSaveFolder();
// Path as typed, with the chosen type's extension added unless it already ends in .wav or .flac
// (in any case): the extension, when there is one, says the type.
QString PathWithAudioExtension(const QString& Path, bool Wav);
