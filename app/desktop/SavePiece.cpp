/*
 * Saves a piece to a file. SavePieceWithDialogs asks for a path, then for a length, and builds a
 * render request with a front cover drawn from the seed. TSaveProgress runs that request through a
 * TBackgroundRender and polls it on a timer to move a window-modal progress dialog. When the
 * render ends it tears down the render and the dialog, shows a message box on failure, emits Ended
 * and deletes itself. Cancelling only asks the render to stop; the same polling sees it end and
 * does the cleanup.
 */
#include "app/desktop/SavePiece.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <algorithm>

#include "app/desktop/PiecePictureImage.h"
#include "app/desktop/SaveLengthDialog.h"
#include "app/desktop/WindowLanguage.h"
#include "app/desktop/WindowTexts.h"
#include "app/files/BackgroundRender.h"

namespace {

constexpr int ProgressSteps = 1000;  // the bar moves in tenths of a percent

bool EndsInAudioExtension(const QString& Path) {
  return Path.endsWith(QLatin1String(".wav"), Qt::CaseInsensitive) ||
         Path.endsWith(QLatin1String(".flac"), Qt::CaseInsensitive);
}

// The file dialog in the window's language, offering FLAC first. The question before replacing a
// file is ours, asked of the name as it will be written: that may get its extension only after
// the dialog.
QString AskForPath(QWidget* Window, std::int32_t Seed) {
  QFileDialog Dialog(Window, WindowText(SaveTitle));
  Dialog.setAcceptMode(QFileDialog::AcceptSave);
  Dialog.setFileMode(QFileDialog::AnyFile);
  Dialog.setOption(QFileDialog::DontConfirmOverwrite);
  Dialog.setNameFilters({QString::fromUtf8(SaveFlacFilter), QString::fromUtf8(SaveWavFilter)});
  Dialog.setDefaultSuffix(QStringLiteral("flac"));
  // Choosing the other filter also switches the suffix the dialog adds to a bare name.
  QObject::connect(&Dialog, &QFileDialog::filterSelected, &Dialog, [&Dialog](const QString& Filter) {
    Dialog.setDefaultSuffix(Filter == QString::fromUtf8(SaveWavFilter) ? QStringLiteral("wav") : QStringLiteral("flac"));
  });
  Dialog.setLabelText(QFileDialog::LookIn, WindowText(SaveFolderLabel));
  Dialog.setLabelText(QFileDialog::FileName, WindowText(SaveFileNameLabel));
  Dialog.setLabelText(QFileDialog::FileType, WindowText(SaveFileTypeLabel));
  Dialog.setLabelText(QFileDialog::Accept, WindowText(SaveButtonText));
  Dialog.setLabelText(QFileDialog::Reject, WindowText(CancelButtonText));
  Dialog.setDirectory(DefaultSaveFolder());
  Dialog.selectFile(DefaultSaveFileName(Seed));
  // Loops until the name is new or the user agrees to replace it. Cancelling the file dialog
  // returns an empty path; declining to replace goes back to the file dialog.
  for (;;) {
    if (Dialog.exec() != QDialog::Accepted || Dialog.selectedFiles().isEmpty()) return {};
    // An extension is added only to a name that has neither: "song" under the WAV filter becomes
    // "song.wav", while "song.FLAC" is kept as typed.
    const QString Path = PathWithAudioExtension(Dialog.selectedFiles().constFirst(),
                                                Dialog.selectedNameFilter() == QString::fromUtf8(SaveWavFilter));
    if (!QFileInfo::exists(Path)) return Path;
    QMessageBox Replace(QMessageBox::Question, WindowText(SaveTitle),
                        WindowText(ReplaceQuestion).arg(QDir::toNativeSeparators(Path)),
                        QMessageBox::Yes | QMessageBox::No, Window);
    Replace.button(QMessageBox::Yes)->setText(WindowText(ReplaceButtonText));
    Replace.button(QMessageBox::No)->setText(WindowText(CancelButtonText));
    Replace.setDefaultButton(QMessageBox::No);
    if (Replace.exec() == QMessageBox::Yes) return Path;
    Dialog.selectFile(QFileInfo(Path).fileName());  // back to the file dialog, to choose another
  }
}

}  // namespace

// The seed goes in as written, so seed 7 gives "veltikan-7.flac".
QString DefaultSaveFileName(std::int32_t Seed) { return QStringLiteral("veltikan-%1.flac").arg(Seed); }

// Falls back to the home folder when there is no music folder or it is not a directory.
QString DefaultSaveFolder() {
  const QString Music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
  if (!Music.isEmpty() && QFileInfo(Music).isDir()) return Music;
  return QDir::homePath();
}

QString PathWithAudioExtension(const QString& Path, bool Wav) {
  if (EndsInAudioExtension(Path)) return Path;
  return Path + (Wav ? QStringLiteral(".wav") : QStringLiteral(".flac"));
}

// Returns null when either dialog is cancelled. Otherwise it returns the progress object, parented
// to Window, which deletes itself once the render has ended.
TSaveProgress* SavePieceWithDialogs(QWidget* Window, std::int32_t Seed) {
  const QString Path = AskForPath(Window, Seed);
  if (Path.isEmpty()) return nullptr;
  TSaveLengthDialog Length(Window);
  if (Length.exec() != QDialog::Accepted) return nullptr;

  TRenderRequest Request;
  Request.Seed = Seed;
  // encodeName gives the path in the file system's local encoding; ProgressText and Poll turn it
  // back with decodeName.
  Request.Path = QFile::encodeName(Path).toStdString();
  Request.Frames = Length.Frames();
  Request.Threads = BackgroundRenderThreads();
  Request.DrawFrontCover = FrontCoverOf(Seed);
  return new TSaveProgress(Request, Window);
}

TSaveProgress::TSaveProgress(const TRenderRequest& Request, QWidget* Window)
    : QObject(Window), Render_(std::make_unique<TBackgroundRender>(Request)), Window_(Window) {
  Dialog_ = new QProgressDialog(ProgressText(0), WindowText(CancelButtonText), 0, ProgressSteps, Window);
  Dialog_->setWindowTitle(WindowText(SaveTitle));
  // Modal to the window alone, and shown without a nested event loop: this returns at once.
  Dialog_->setWindowModality(Qt::WindowModal);
  // Without these, reaching the maximum would hide or reset the dialog before Poll has seen the
  // render end; a minimum duration of 0 shows it at once.
  Dialog_->setAutoClose(false);
  Dialog_->setAutoReset(false);
  Dialog_->setMinimumDuration(0);
  Dialog_->setValue(0);
  Dialog_->show();
  // Cancel, Escape and the close box: the render stops at its next buffer, the file is dropped;
  // the dialog hides at once and Poll cleans up when the thread has ended.
  connect(Dialog_, &QProgressDialog::canceled, this, [this] { Render_->Stop(); });

  Poll_ = new QTimer(this);
  connect(Poll_, &QTimer::timeout, this, &TSaveProgress::Poll);
  Poll_->start(PollMilliseconds);
}

TSaveProgress::~TSaveProgress() {
  Render_.reset();  // stops the render and waits for its thread
  delete Dialog_.data();
}

QString TSaveProgress::ProgressText(std::int64_t FramesDone) const {
  const QString Name = QFileInfo(QFile::decodeName(Render_->Request().Path.c_str())).fileName();
  const QString Piece = PieceTitleText(Render_->Request().Seed);
  return WindowText(SavingText).arg(Piece, Name, LengthText(FramesDone), LengthText(Render_->Request().Frames));
}

void TSaveProgress::Poll() {
  if (!Render_->Finished()) {
    const std::int64_t Done = Render_->FramesDone();
    if (Dialog_ && !Dialog_->wasCanceled()) {
      // Frames done are scaled to 0..1000, so 250 of 1000 frames gives 250, a quarter of the bar.
      // The max with 1 keeps a zero-frame request from dividing by zero, and updates stop once the
      // dialog is cancelled.
      Dialog_->setValue(int(Done * ProgressSteps / std::max<std::int64_t>(1, Render_->Request().Frames)));
      Dialog_->setLabelText(ProgressText(Done));
    }
    return;
  }
  Poll_->stop();
  // The outcome and the path are read before Render_ is reset, since the request belongs to the
  // render.
  const TRenderOutcome Outcome = Render_->Outcome();
  const QString Path = QDir::toNativeSeparators(QFile::decodeName(Render_->Request().Path.c_str()));
  Render_.reset();
  delete Dialog_.data();
  if (Outcome.Ending == TRenderEnding::Failed) {
    // The box is parented to the window rather than to this object, which goes right after, and is
    // opened without waiting; it deletes itself when closed.
    auto* Box = new QMessageBox(QMessageBox::Critical, WindowText(SaveTitle),
                                WindowText(SaveFailedText).arg(Path, QString::fromStdString(Outcome.Reason)),
                                QMessageBox::Ok, Window_);
    Box->setAttribute(Qt::WA_DeleteOnClose);
    Box->open();
  }
  emit Ended(Outcome.Ending);
  // Deletion is deferred because Poll is still running inside this object's timer signal.
  deleteLater();
}
