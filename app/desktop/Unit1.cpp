#include "app/desktop/Unit1.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>

#include "app/desktop/SaveLengthDialog.h"
#include "app/desktop/WindowLanguage.h"
#include "app/desktop/WindowMenu.h"
#include "app/desktop/WindowTexts.h"
#include "app/piece/StartUp.h"
#include "audio/SoundOut.h"
#include "runtime/IntegerText.h"

TForm1* Form1 = nullptr;

namespace {

// The window's typeface where it is installed, else the desktop's sans-serif, at a pixel height.
QFont FormFont(int PixelHeight) {
  QFont Font(QFontDatabase::hasFamily("MS Sans Serif") ? QString("MS Sans Serif")
                                                       : QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
  Font.setStyleHint(QFont::SansSerif);
  Font.setPixelSize(PixelHeight);
  return Font;
}

}  // namespace

TForm1::TForm1(std::optional<std::string> SeedText, std::optional<std::int64_t> StopAfterFrames, QWidget* Parent)
    : QWidget(Parent),
      SeedText_(std::move(SeedText)),
      Player_(new TWindowPlayer(*this, [this] { return StartSound(); })) {
  setWindowTitle(QString::fromUtf8(WindowCaption));
  move(351, 206);
  resize(248, 166);
  setBackgroundRole(QPalette::Window);
  setFont(FormFont(11));
  // The hint that the sound device is being looked for shows in a window in the background too.
  setAttribute(Qt::WA_AlwaysShowToolTips);

  Label1 = new QLabel(QStringLiteral("%))"), this);
  Label1->setObjectName("Label1");
  Label1->setFont(FormFont(32));
  // 50 x 37 fits the text in the window's own typeface; a wider substitute grows the label
  // rather than clipping it, as a self-sizing label does.
  Label1->setGeometry(QRect(QPoint(80, 48), Label1->sizeHint().expandedTo(QSize(50, 37))));

  AddWindowMenu(*this, *Player_, Lists_, [this] { AskForAnotherNumber(); },
                [this](std::int32_t Seed) { Player_->PlaySeed(Seed); });
  connect(Player_, &TPlayerControl::PieceChanged, this, &TForm1::ShowHint);
  connect(Player_, &TWindowPlayer::SleepTimerChanged, this, &TForm1::ShowHint);
  // Before the sound starts, so that the timer counts from the piece's first frame.
  if (StopAfterFrames) Player_->StopAfter(*StopAfterFrames);

  FormCreate();  // as the window is created, before it is shown
}

void TForm1::FormCreate() {
  CreateSynthAndSequencer(ProgramPiece);

  std::int32_t Seed;
  try {
    Seed = StrToInt(SeedText_ ? *SeedText_ : AskForSeed().value_or("0"));
  } catch (const EConvertError& Error) {
    // The window still opens, silent; closing it ends the program as usual.
    ShowError(QString::fromUtf8(Error.what()));
    return;
  }
  ComposeFromSeed(ProgramPiece, Seed);
  Composed_ = true;
  Player_->LoadProgramPiece(Seed);
  StartSound();
}

bool TForm1::StartSound() {
  RenderHook_ = TMethod<>::Of<&TForm1::RenderAudio>(this);
  SoundSetRenderHook(&RenderHook_);
  winId();
  const TWaveResult Started = SoundStart();
  if (!Started) {
    SoundClearRenderHook();
    ShowError(WindowText(CannotOpenDeviceText).arg(QString::fromStdString(Started.Reason)));
    return false;
  }
  SoundStarted_ = true;
  Player_->SoundStarted();
  if (!SoundWatch_) {
    SoundWatch_ = new QTimer(this);
    connect(SoundWatch_, &QTimer::timeout, this, &TForm1::WatchSoundDevice);
  }
  SoundWatch_->start(SoundWatchMilliseconds);
  WatchSoundDevice();  // a device still opening is hinted at once
  return true;
}

void TForm1::WatchSoundDevice() {
  const TWaveDeviceEvents Events = SoundDeviceEvents();
  for (const std::string& Line : SoundReport_.Update(Events)) std::fprintf(stderr, "veltikan: %s\n", Line.c_str());
  DeviceHint_ =
      Events.Lost() ? WindowText(LookingForDeviceHint).arg(QString::fromStdString(Events.LossReason)) : QString();
  ShowHint();
}

void TForm1::ShowHint() {
  const std::optional<std::int32_t> Seed = Player_->Seed();
  const QString Piece = Seed ? PieceTitleText(*Seed) : QString();
  const QString State = DeviceHint_.isEmpty() ? Piece : DeviceHint_;
  QStringList Lines;
  if (!State.isEmpty()) Lines << State;
  if (const std::optional<std::int64_t> Left = Player_->SleepRemainingFrames())
    Lines << WindowText(StopsInHint).arg(LengthText(*Left));
  const QString Hint = Lines.join('\n');
  if (toolTip() != Hint) {
    setToolTip(Hint);
    Label1->setToolTip(Hint);
  }
  setAccessibleDescription(Piece);
}

void TForm1::AskForAnotherNumber() {
  const std::optional<std::string> Text = AskForSeed();
  if (!Text) return;
  std::int32_t Seed;
  try {
    Seed = StrToInt(*Text);
  } catch (const EConvertError& Error) {
    ShowError(QString::fromUtf8(Error.what()));  // the piece playing goes on
    return;
  }
  Player_->PlaySeed(Seed);
}

std::optional<std::string> TForm1::AskForSeed() {
  QInputDialog Dialog(this);
  Dialog.setWindowTitle(QString());
  Dialog.setInputMode(QInputDialog::TextInput);
  Dialog.setLabelText(WindowText(SeedPrompt));
  Dialog.setTextValue(QStringLiteral("0"));
  if (auto* Edit = Dialog.findChild<QLineEdit*>()) {
    Edit->setMaxLength(255);
    Edit->selectAll();
  }
  // Cancel, Escape and the close box: at start these leave the default text.
  if (Dialog.exec() != QDialog::Accepted) return std::nullopt;
  return Dialog.textValue().toStdString();
}

void TForm1::ShowError(const QString& Text) {
  QMessageBox Box(QMessageBox::Critical, QString::fromUtf8(WindowCaption), Text, QMessageBox::Ok, this);
  Box.exec();
}

void TForm1::RenderAudio() { Player_->RenderAudio(); }

void TForm1::closeEvent(QCloseEvent* Event) {
  FormClose();
  Event->accept();
}

void TForm1::FormClose() {
  if (SoundWatch_) SoundWatch_->stop();
  SoundClearRenderHook();  // buffers refilled from now on are silence
  WaitBeforeStop();
  SoundStop();             // does nothing if the sound never started
  Player_->SoundStopped();  // frees a piece still on its way to the device
}

void TForm1::WaitBeforeStop() { SoundPlayOut(CloseWait); }
