// The window, the seed dialog and the error boxes on Qt's offscreen platform, with a recording
// wave device in place of the sound card.
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <chrono>
#include <cstring>

#include "app/desktop/tests/WindowTestSupport.h"

namespace {

// Records how the close went: what the sound was doing while the window waited, and with
// TimeTheWait how long the window's own wait took (the other tests skip it).
class TRecordingForm : public TForm1 {
 public:
  using TForm1::TForm1;
  // Gives each test the same close the close box triggers, so the window's shutdown runs,
  // including the WaitBeforeStop override below.
  void Close() { close(); }
  bool WaitedWithHookClear = false;
  bool SilentDuringWait = false;
  int UsersDuringWait = -1;
  // Stays -1 if the window never reached its wait, so a test can tell a skipped wait from one with
  // no sound users.
  std::size_t DeviceCallsBeforeWait = 0;
  // The constructor already opens and primes the device, so this is set afterwards; only
  // WaitBeforeStop dereferences it, and it must be set before Close.
  TFakeWaveDevice* Device = nullptr;
  bool TimeTheWait = false;
  std::chrono::steady_clock::duration Waited{};
  std::chrono::microseconds QueuedWhenWaiting{};  // what the device's buffers hold, played out

 protected:
  // Records the state first and calls the real wait only when TimeTheWait is set, so the other
  // tests close without the configured delay.
  void WaitBeforeStop() override {
    // Read before anything else, so it shows whether closing cleared the render hook before the
    // wait began.
    WaitedWithHookClear = SoundRenderHook.load() == nullptr;
    UsersDuringWait = SoundUsers;
    // Lets a test check only the calls made before the wait, such as that no Reset came before it.
    DeviceCallsBeforeWait = Device->Calls.size();
    // A buffer comes back while the window waits: it is refilled with silence and queued again.
    if (!Device->Queued.empty()) {
      // Simulates the device handing back one buffer; the window's refill is then the device's
      // latest write.
      Device->PlayOne();
      const std::vector<char>& Refill = Device->Writes.back().Bytes;
      SilentDuringWait = std::all_of(Refill.begin(), Refill.end(), [](char b) { return b == 0; });
    }
    if (TimeTheWait) {
      // Frames held by all queued buffers over the sample rate, in microseconds; for instance 4
      // buffers of 4096 bytes at 4 bytes a frame and 44100 Hz give 4096 frames, 92879 µs.
      // Multiplying by 1000000 first in 64 bits keeps precision, since 1000000 × 16384 would not
      // fit in 32 bits.
      QueuedWhenWaiting = std::chrono::microseconds(std::int64_t{1000000} * WaveBufferCount * WaveBufferBytes /
                                                    WaveFormat.nBlockAlign / SoundSampleRate);
      // Only the base class's wait is timed, not the bookkeeping above.
      const auto Start = std::chrono::steady_clock::now();
      TForm1::WaitBeforeStop();
      Waited = std::chrono::steady_clock::now() - Start;
    }
  }
};

TEST_F(WindowTest, TheWindowAsDesigned) {
  TRecordingForm Form(std::string("1"));
  Form.Device = &Device;
  EXPECT_EQ(Form.windowTitle(), QString::fromUtf8("Вельтикан"));
  EXPECT_EQ(Form.size(), QSize(248, 166));
  EXPECT_EQ(Form.Label1->text(), QString("%))"));
  EXPECT_EQ(Form.Label1->pos(), QPoint(80, 48));
  EXPECT_GE(Form.Label1->width(), 50);
  EXPECT_GE(Form.Label1->width(), Form.Label1->sizeHint().width()) << "the caption is not clipped";
  EXPECT_EQ(Form.Label1->font().pixelSize(), 32);
  EXPECT_EQ(Form.font().pixelSize(), 11);
  Form.show();
  // Rendering on the offscreen platform must still give an image of the window's fixed size.
  const QImage Shot = Form.grab().toImage();
  EXPECT_EQ(Shot.size(), QSize(248, 166));
  Form.Close();
}

TEST_F(WindowTest, TheDialogOffersZeroSelectedAndSeedsThePieceWithWhatIsTyped) {
  const auto Expected = PrimingBytes(16);
  QString Seen, Title = "unset", Prompt;
  int MaxLength = 0;
  WhenModal([&](QWidget* Modal) {
    Title = Modal->windowTitle();
    Prompt = static_cast<QInputDialog*>(Modal)->labelText();
    MaxLength = Modal->findChild<QLineEdit*>()->maxLength();
  });
  // The answer "$10" is read as hexadecimal and becomes seed 16, which is what Expected was primed
  // from.
  AnswerSeedDialog("$10", Qt::Key_Return, &Seen);
  TRecordingForm Form;
  Form.Device = &Device;
  EXPECT_EQ(Seen, "0|0");
  EXPECT_EQ(Title, "");
  EXPECT_EQ(Prompt, QString::fromUtf8("Введите любое целое число от 0 до 10000000"));
  // The line edit accepts at most 255 characters.
  EXPECT_EQ(MaxLength, 255);
  EXPECT_TRUE(Form.Composed());
  EXPECT_TRUE(Form.SoundStarted());
  EXPECT_EQ(QueuedBytes(), Expected) << "the device gets the first buffers of seed 16";
  Form.Close();
}

// Typing "123" before dismissing shows that only an accepted answer counts.
TEST_F(WindowTest, CancelEscapeAndTheCloseBoxGiveSeedZero) {
  const auto Expected = PrimingBytes(0);
  const std::function<void(QWidget*)> Dismissals[] = {
      [](QWidget* Modal) {
        QTest::keyClicks(Modal->findChild<QLineEdit*>(), "123");
        QTest::keyClick(Modal->findChild<QLineEdit*>(), Qt::Key_Escape);
      },
      [](QWidget* Modal) {
        QTest::keyClicks(Modal->findChild<QLineEdit*>(), "123");
        Modal->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
      },
      [](QWidget* Modal) { Modal->close(); },  // what the close box does
  };
  for (const auto& Dismiss : Dismissals) {
    WhenModal(Dismiss);
    TRecordingForm Form;
    Form.Device = &Device;
    EXPECT_EQ(QueuedBytes(), Expected);
    Form.Close();
    // Clears the writes so the next form's QueuedBytes holds only its own priming.
    Device.Writes.clear();
  }
}

TEST_F(WindowTest, ANonIntegerShowsTheErrorAndOpensSilent) {
  // "2147483648" is one past the 32-bit maximum, and "12 " fails on its trailing space.
  for (const char* Text : {"2147483648", "12 ", "abc"}) {
    TMessageSeen Seen;
    AnswerSeedDialog(QString::fromUtf8(Text), Qt::Key_Return);
    // The error box is modal during construction, so the timer closes it from inside its own event
    // loop.
    QTimer::singleShot(50, [&] { CloseMessageBox(&Seen); });
    TRecordingForm Form;
    Form.Device = &Device;
    EXPECT_EQ(Seen.Text, QString::fromUtf8("'%1' is not a valid integer value.").arg(QString::fromUtf8(Text)));
    EXPECT_EQ(Seen.Title, QString::fromUtf8("Вельтикан"));
    EXPECT_EQ(Seen.Icon, QMessageBox::Critical);
    EXPECT_EQ(Seen.Buttons, 1);
    EXPECT_FALSE(Form.Composed());
    EXPECT_TRUE(Device.Calls.empty()) << "no sound for a bad seed";
    Form.Close();  // closing still runs the usual shutdown, which has nothing to stop
    EXPECT_TRUE(Device.Calls.empty());
    EXPECT_EQ(SoundUsers, 0);
  }
}

// The open fails: the error is shown, the window is still composed, no sound starts and the render
// hook stays null.
TEST_F(WindowTest, AnUnopenableDeviceIsReportedAndTheWindowStays) {
  Device.OpenFailure = "No such file or directory";
  TMessageSeen Seen;
  CloseMessageBox(&Seen);
  TRecordingForm Form(std::string("7"));
  Form.Device = &Device;
  EXPECT_EQ(Seen.Text, "Cannot open the sound device: No such file or directory");
  EXPECT_EQ(Seen.Icon, QMessageBox::Critical);
  EXPECT_TRUE(Form.Composed());
  EXPECT_FALSE(Form.SoundStarted());
  EXPECT_EQ(SoundRenderHook.load(), nullptr);
  Form.Close();
  EXPECT_EQ(SoundUsers, 0);
}

// The close has to clear the hook, wait at least CloseWait while the device plays silence, make no
// Reset before the wait, and close the device last.
TEST_F(WindowTest, ClosingClearsTheHookWaitsThenStops) {
  TRecordingForm Form(std::string("3"));
  Form.Device = &Device;
  ASSERT_TRUE(Form.SoundStarted());
  ASSERT_NE(SoundRenderHook.load(), nullptr);
  Form.TimeTheWait = true;
  Form.show();
  Form.Close();
  EXPECT_TRUE(Form.WaitedWithHookClear);
  // The wait lasts as long as configured, and that is long enough for the queued buffers.
  EXPECT_GE(Form.Waited, CloseWait);
  // CloseWait must outlast everything still queued, or the tail of the piece would be cut when the
  // device stops.
  EXPECT_GT(CloseWait, Form.QueuedWhenWaiting);
  EXPECT_GT(Form.QueuedWhenWaiting.count(), 0);
  EXPECT_TRUE(Form.SilentDuringWait);
  EXPECT_EQ(Form.UsersDuringWait, 1) << "the device still plays during the wait";
  EXPECT_EQ(std::count(Device.Calls.begin(), Device.Calls.begin() + Form.DeviceCallsBeforeWait, "Reset"), 0);
  EXPECT_EQ(SoundUsers, 0);
  EXPECT_EQ(Device.Calls.back(), "Close");
}

// The tooltip says which piece plays, except while the device is looked for.
TEST_F(WindowTest, ALostDeviceIsHintedWithoutADialogUntilItIsBack) {
  TRecordingForm Form(std::string("5"));
  Form.Device = &Device;
  ASSERT_TRUE(Form.SoundStarted());
  Form.show();
  const QString Hint = QString::fromUtf8("Lost the sound device; looking for it again\n(server gone)");
  const QString Piece = QString::fromUtf8("Пьеса 5");
  const struct {
    std::uint32_t Losses, Returns;
    double OutageSeconds;
    QString Hint;
    std::string Said;
  } Steps[] = {
      {0, 0, 0, Piece, ""},
      {1, 0, 0, Hint, "veltikan: lost the sound device (server gone); trying again\n"},
      {1, 0, 0, Hint, ""},  // said once
      {1, 1, 2.4, Piece, "veltikan: the sound device is back after 2.4 s\n"},
  };
  for (const auto& Step : Steps) {
    // The counts are cumulative, so repeating {1, 0} reports no new loss and nothing is printed
    // again.
    Device.EventsToReport = {Step.Losses, Step.Returns, Step.Losses ? "server gone" : "", Step.OutageSeconds};
    testing::internal::CaptureStderr();
    // Two watch periods, so the window's own timer polls the device at least once.
    QTest::qWait(2 * TForm1::SoundWatchMilliseconds);  // the window looks by itself
    EXPECT_EQ(testing::internal::GetCapturedStderr(), Step.Said);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "nothing modal while playing";
    EXPECT_EQ(Form.toolTip(), Step.Hint);
    EXPECT_EQ(Form.Label1->toolTip(), Step.Hint);
    // The accessible description always names the piece, even while the tooltip shows the loss.
    EXPECT_EQ(Form.accessibleDescription(), Piece);
  }
  Form.Close();
}

// A device whose server did not answer in time opens in the background: the window is up and
// says why it is silent at once, not a timer's period later.
TEST_F(WindowTest, ADeviceStillOpeningIsHintedAsSoonAsTheWindowIsUp) {
  // Set before construction, so the window's first look at the device, made while it is built,
  // already sees the loss.
  Device.EventsToReport = {1, 0, "the sound server does not answer", 0};
  testing::internal::CaptureStderr();
  TRecordingForm Form(std::string("5"));
  Form.Device = &Device;
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "veltikan: lost the sound device (the sound server does not answer); trying again\n");
  ASSERT_TRUE(Form.SoundStarted());
  EXPECT_EQ(Form.toolTip(),
            QString::fromUtf8("Lost the sound device; looking for it again\n(the sound server does not answer)"));
  Device.EventsToReport = {1, 1, "the sound server does not answer", 0.7};
  testing::internal::CaptureStderr();
  QTest::qWait(2 * TForm1::SoundWatchMilliseconds);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "veltikan: the sound device is back after 0.7 s\n");
  EXPECT_EQ(Form.toolTip(), QString::fromUtf8("Пьеса 5"));
  Form.Close();
}

}  // namespace

int main(int argc, char** argv) {
  // Falls back to the offscreen platform unless one is chosen, so the tests need no display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // QApplication must exist before any test builds a widget.
  QApplication Application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
