// The window's menu and shortcuts on Qt's offscreen platform, with a recording wave device: each
// action's effect on what the device gets, buffer by buffer, against the pieces rendered alone
// and the fades as documented; the seed dialog's answers that change nothing; the number on the
// clipboard, in the tooltip and in the accessible description; the media controls' interface.
#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <algorithm>
#include <cstring>
#include <memory>

#include "app/WindowMenu.h"
#include "testsupport/Fades.h"
#include "app/tests/PieceRendering.h"
#include "app/tests/WindowTestSupport.h"

namespace {

using TBuffer = std::vector<std::int16_t>;
// One device buffer: the recording device is given 1024 stereo frames per refill.
constexpr int Frames = 1024;

// Buffer Index (of 1024 frames) of the piece for Seed, at a gain.
TBuffer PieceBuffer(std::int32_t Seed, int Index, TGain Gain = TGain::Full) {
  // Renders the piece from frame 0 through the end of buffer Index and keeps the last 2048
  // samples: Index 4 renders 5120 frames and returns frames 4096 to 5119.
  const TBuffer All = RenderPiece(Seed, (Index + 1) * Frames);
  return WithGain(TBuffer(All.end() - 2 * Frames, All.end()), Gain);
}
// One buffer of 2048 zero samples.
const TBuffer Silence(2 * Frames, 0);

// The close's wait is tested with the window itself; here it would only slow every test down.
class TQuickForm : public TForm1 {
 public:
  using TForm1::TForm1;

 protected:
  void WaitBeforeStop() override {}
};

QString Text(const char* Utf8) { return QString::fromUtf8(Utf8); }

class WindowMenuTest : public WindowTest {
 protected:
  void TearDown() override {
    // The window is closed, so its sound stops, and destroyed before the base fixture's tear-down.
    if (Form) Form->close();
    Form.reset();
    WindowTest::TearDown();
  }

  // Opens the window on SeedText, shown and active, so that its shortcuts work.
  void Open(const char* SeedText) {
    Form = std::make_unique<TQuickForm>(std::string(SeedText));
    Form->show();
    Form->activateWindow();
    // Shortcuts only reach the active window, so the test waits until it is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
  }

  // A key pressed in the window; a dialog that was up may have left another window active.
  void Press(Qt::Key Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
    Form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    QTest::keyClick(Form.get(), Key, Modifiers);
  }

  // The device plays its oldest buffer and gets it back refilled: the refill's samples.
  TBuffer PlayOne() {
    Device.PlayOne();
    // The refill is taken as the device's last write, 2 bytes per sample.
    const std::vector<char>& Bytes = Device.Writes.back().Bytes;
    TBuffer Samples(Bytes.size() / 2);
    std::memcpy(Samples.data(), Bytes.data(), Bytes.size());
    return Samples;
  }

  QAction* Action(const char* Utf8) {
    // Matches the action's shown text, which the pause action changes with the state; null when no
    // action has that text.
    for (QAction* Each : Form->actions())
      if (Each->text() == Text(Utf8)) return Each;
    return nullptr;
  }

  int Count(const std::string& Call) const { return int(std::count(Device.Calls.begin(), Device.Calls.end(), Call)); }

  std::unique_ptr<TQuickForm> Form;
};

TEST_F(WindowMenuTest, AnotherNumberReplacesThePieceOnTheRunningDeviceAfterOneFadedBuffer) {
  Open("1");
  // The device was primed with buffers 0 to 3 when it opened, so the first refill is buffer 4.
  EXPECT_TRUE(PlayOne() == PieceBuffer(1, 4));
  QString Seen, Prompt;
  WhenModal([&](QWidget* Modal) { Prompt = static_cast<QInputDialog*>(Modal)->labelText(); });
  AnswerSeedDialog("77", Qt::Key_Return, &Seen);
  Press(Qt::Key_N, Qt::ControlModifier);
  EXPECT_EQ(Seen, "0|0") << "the start-up's dialog: 0, selected";
  EXPECT_EQ(Prompt, Text(SeedPrompt));
  // Buffer 5 of the old piece is faded out, and only then does the new piece start at its frame 0.
  EXPECT_TRUE(PlayOne() == PieceBuffer(1, 5, TGain::Out)) << "the old piece fades out over one buffer";
  EXPECT_TRUE(PlayOne() == PieceBuffer(77, 0)) << "the new piece from its first frame, at full level";
  EXPECT_TRUE(PlayOne() == PieceBuffer(77, 1));
  // Only frames of the current piece count: two buffers of piece 77.
  EXPECT_EQ(Form->Player().PositionFrames(), 2 * Frames);
  // The switch reuses the open device.
  EXPECT_EQ(Count("Open"), 1) << "the same device, never reopened";
  EXPECT_EQ(Count("Reset"), 0);
  EXPECT_EQ(Form->Player().Seed(), 77);
  EXPECT_EQ(Form->toolTip(), Text("Пьеса 77"));
  EXPECT_EQ(Form->Label1->toolTip(), Text("Пьеса 77"));
  EXPECT_EQ(Form->accessibleDescription(), Text("Пьеса 77"));
  // Another switch still on its way when the window closes: the close goes as usual.
  AnswerSeedDialog("78", Qt::Key_Return);
  Press(Qt::Key_N, Qt::ControlModifier);
  EXPECT_EQ(Form->Player().Seed(), 78);
  Form->close();
  EXPECT_EQ(SoundUsers, 0);
  EXPECT_EQ(Device.Calls.back(), "Close");
  EXPECT_EQ(Form->Player().Status(), TPlayerControl::TStatus::Stopped);
}

TEST_F(WindowMenuTest, TheDialogAnsweredWithoutANumberChangesNothing) {
  // Builds an answer that types Text into the dialog's line edit and then presses Key.
  const auto TypeAndPress = [](const char* Text, Qt::Key Key) {
    return [=](QWidget* Modal) {
      QTest::keyClicks(Modal->findChild<QLineEdit*>(), Text);
      QTest::keyClick(Modal->findChild<QLineEdit*>(), Key);
    };
  };
  const struct {
    const char* Name;
    std::function<void(QWidget*)> Answer;
    const char* BoxText;  // the error box, if any
  } Answers[] = {
      {"not an integer", TypeAndPress("abc", Qt::Key_Return), "'abc' is not a valid integer value."},
      {"out of range", TypeAndPress("2147483648", Qt::Key_Return), "'2147483648' is not a valid integer value."},
      {"Escape", TypeAndPress("5", Qt::Key_Escape), nullptr},
      {"Cancel",
       [](QWidget* Modal) {
         QTest::keyClicks(Modal->findChild<QLineEdit*>(), "5");
         Modal->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
       },
       nullptr},
      {"the close box", [](QWidget* Modal) { Modal->close(); }, nullptr},
  };
  Open("1");
  int Next = 4;  // the device was primed with buffers 0..3
  for (const auto& Answer : Answers) {
    SCOPED_TRACE(Answer.Name);
    // Each answer plays one buffer before it and one after it, so Next grows by two per answer.
    EXPECT_TRUE(PlayOne() == PieceBuffer(1, Next++));
    TMessageSeen Box;
    WhenModal(Answer.Answer);
    // The error box blocks inside Press, so a timer closes it 50 ms later from within the box's
    // own loop.
    if (Answer.BoxText) QTimer::singleShot(50, [&] { CloseMessageBox(&Box); });
    Press(Qt::Key_N, Qt::ControlModifier);
    if (Answer.BoxText) {
      EXPECT_EQ(Box.Text, Text(Answer.BoxText));
      EXPECT_EQ(Box.Title, Text(WindowCaption));
      EXPECT_EQ(Box.Icon, QMessageBox::Critical);
    }
    // Every answer must leave no dialog up.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(PlayOne() == PieceBuffer(1, Next++)) << "the piece goes on unfaded";
    EXPECT_EQ(Form->Player().Seed(), 1);
    EXPECT_EQ(Form->toolTip(), Text("Пьеса 1"));
  }
}

TEST_F(WindowMenuTest, ARandomNumberIsDrawnFrom0To10000000AndPlaysLikeATypedOne) {
  Open("1");
  std::vector<std::int32_t> Drawn;
  for (int Draw = 0; Draw < 3; ++Draw) {
    const TBuffer Before = PlayOne();  // the piece playing, at full level
    Press(Qt::Key_R, Qt::ControlModifier);
    // A draw always sets a seed; value() would throw if none were set.
    const std::int32_t Seed = Form->Player().Seed().value();
    EXPECT_GE(Seed, 0);
    EXPECT_LE(Seed, 10000000);
    // The faded buffer is only checked for sound, not compared sample for sample.
    EXPECT_TRUE(PlayOne() != Silence) << "a fade-out buffer";
    EXPECT_TRUE(PlayOne() == PieceBuffer(Seed, 0));
    EXPECT_EQ(Form->toolTip(), Text("Пьеса %1").arg(Seed));
    Drawn.push_back(Seed);
  }
  // Draws are from 10000001 values, so three equal draws would mean the number is not drawn at
  // all.
  EXPECT_FALSE(Drawn[0] == Drawn[1] && Drawn[1] == Drawn[2]) << "three draws of 10000001 numbers alike";
}

TEST_F(WindowMenuTest, CopyPutsTheNumberOnTheClipboard) {
  Open("-42");
  // A different text is put first, so the check sees the copy and not what was already on the
  // clipboard.
  QGuiApplication::clipboard()->setText("something else");
  Press(Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "-42");
}

TEST_F(WindowMenuTest, CtrlSOffersToSaveThePlayingPieceAndCancelChangesNothing) {
  Open("42");
  QString Offered;
  WhenModal([&](QWidget* Modal) {
    auto* Dialog = qobject_cast<QFileDialog*>(Modal);
    ASSERT_NE(Dialog, nullptr) << "no file dialog";
    // The dialog's first selected file is the name it offers; reject is the same as Cancel.
    Offered = QFileInfo(Dialog->selectedFiles().value(0)).fileName();
    Dialog->reject();
  });
  Press(Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(Offered, "veltikan-42.flac");
  // Buffer 4, as if Ctrl+S had never been pressed.
  EXPECT_TRUE(PlayOne() == PieceBuffer(42, 4)) << "the piece plays on as it was";
}

TEST_F(WindowMenuTest, SpacePausesWithAFadeAndResumesFromTheNextFrame) {
  Open("3");
  EXPECT_EQ(Action("Пауза")->shortcut(), QKeySequence(Qt::Key_Space));
  EXPECT_TRUE(PlayOne() == PieceBuffer(3, 4));
  Press(Qt::Key_Space);
  EXPECT_EQ(Form->Player().Status(), TPlayerControl::TStatus::Paused);
  ASSERT_NE(Action("Продолжить"), nullptr) << "the action says what Space does now";
  EXPECT_TRUE(PlayOne() == PieceBuffer(3, 5, TGain::Out));
  // Read after the fade buffer: the silent buffers that follow must not move it.
  const std::int64_t Position = Form->Player().PositionFrames();
  EXPECT_TRUE(PlayOne() == Silence);
  EXPECT_TRUE(PlayOne() == Silence);
  EXPECT_EQ(Form->Player().PositionFrames(), Position) << "nothing rendered while paused";
  Press(Qt::Key_Space);
  EXPECT_EQ(Form->Player().Status(), TPlayerControl::TStatus::Playing);
  EXPECT_NE(Action("Пауза"), nullptr);
  // Buffer 6 fades in, right after the faded buffer 5, so nothing of the piece is skipped.
  EXPECT_TRUE(PlayOne() == PieceBuffer(3, 6, TGain::In));
  EXPECT_TRUE(PlayOne() == PieceBuffer(3, 7));
}

TEST_F(WindowMenuTest, RightClickAndTheMenuKeyOpenTheMenuOfActions) {
  Open("8");
  // Cleared, so only choosing copy from the menu can put 8 there.
  QGuiApplication::clipboard()->clear();
  const std::function<void()> Openers[] = {
      [&] { QTest::mouseClick(Form->windowHandle(), Qt::RightButton, {}, QPoint(30, 30)); },
      // The Menu key: the X11 platform turns it into this event (the offscreen one does not; the
      // end-to-end test presses the real key).
      [&] {
        // A keyboard-reason context event at the same point, in widget and global coordinates.
        QContextMenuEvent Event(QContextMenuEvent::Keyboard, QPoint(30, 30), Form->mapToGlobal(QPoint(30, 30)));
        QApplication::sendEvent(Form.get(), &Event);
      },
  };
  for (const auto& OpenMenu : Openers) {
    SCOPED_TRACE(&OpenMenu == &Openers[0] ? "right click" : "the Menu key");
    QStringList Seen;
    // The menu runs its own event loop, so the checks run from a timer inside it: record each
    // entry, click copy, then close the menu so OpenMenu returns.
    QTimer::singleShot(50, [&] {
      auto* Menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      ASSERT_NE(Menu, nullptr);
      for (QAction* Each : Menu->actions())
        Seen << (Each->isSeparator() ? "-" : Each->text() + "\t" + Each->shortcut().toString());
      // Chosen from the menu, an action does what its shortcut does.
      for (QAction* Each : Menu->actions())
        if (Each->text() == Text(CopyNumberText)) QTest::mouseClick(Menu, Qt::LeftButton, {}, Menu->actionGeometry(Each).center());
      if (QApplication::activePopupWidget()) QApplication::activePopupWidget()->close();
    });
    OpenMenu();
    // Gives the timer and the menu's loop time to finish before the results are checked.
    QTest::qWait(200);
    EXPECT_EQ(Seen, QStringList({Text("Другое число…\tCtrl+N"), Text("Случайное число\tCtrl+R"),
                                 Text("Сохранить пьесу…\tCtrl+S"), "-",
                                 Text("Копировать число\tCtrl+C"), Text("Пауза\tSpace")}));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "8");
    QGuiApplication::clipboard()->clear();
  }
}

TEST_F(WindowMenuTest, AfterABadNumberAtStartAnotherNumberStartsTheSound) {
  TMessageSeen Box;
  CloseMessageBox(&Box);
  Open("abc");
  // The bad number opened no device.
  EXPECT_TRUE(Device.Calls.empty());
  EXPECT_EQ(Form->toolTip(), "");
  EXPECT_FALSE(Action(CopyNumberText)->isEnabled()) << "no number to copy";
  AnswerSeedDialog("5", Qt::Key_Return);
  Press(Qt::Key_N, Qt::ControlModifier);
  // The device gets the same priming bytes as a window opened on 5.
  EXPECT_EQ(QueuedBytes(), PrimingBytes(5));
  EXPECT_TRUE(Form->SoundStarted());
  EXPECT_EQ(Form->Player().Status(), TPlayerControl::TStatus::Playing);
  EXPECT_TRUE(Action(CopyNumberText)->isEnabled());
  EXPECT_EQ(Form->toolTip(), Text("Пьеса 5"));
}

// What the desktop's media controls use: the window's player through its interface alone.
TEST_F(WindowMenuTest, TheMediaControlsPauseStopStartOverAndQuit) {
  using TStatus = TPlayerControl::TStatus;
  Open("6");
  TPlayerControl& Player = Form->Player();
  QSignalSpy StatusChanges(&Player, &TPlayerControl::StatusChanged);
  QSignalSpy PieceChanges(&Player, &TPlayerControl::PieceChanged);
  // A cycle is 32768 ticks of 1837 frames.
  EXPECT_EQ(Player.CycleFrames(), std::int64_t{32768} * 1837);
  EXPECT_EQ(Player.Status(), TStatus::Playing);
  EXPECT_EQ(Player.PositionFrames(), 4 * Frames) << "the four buffers the device was primed with";
  // The signal counts are running totals over the steps. Pause while stopped changes nothing, and
  // Play after Stop starts the piece over from frame 0.
  const struct {
    const char* Name;
    std::function<void()> Do;
    TStatus Status;
    std::vector<TBuffer> Played;
    int StatusChanges, PieceChanges;  // so far
  } Steps[] = {
      {"playing", [] {}, TStatus::Playing, {PieceBuffer(6, 4)}, 0, 0},
      {"Play while playing", [&] { Player.Play(); }, TStatus::Playing, {PieceBuffer(6, 5)}, 0, 0},
      {"Pause", [&] { Player.Pause(); }, TStatus::Paused, {PieceBuffer(6, 6, TGain::Out), Silence}, 1, 0},
      {"PlayPause", [&] { Player.PlayPause(); }, TStatus::Playing, {PieceBuffer(6, 7, TGain::In)}, 2, 0},
      {"Stop", [&] { Player.Stop(); }, TStatus::Stopped, {PieceBuffer(6, 8, TGain::Out), Silence}, 3, 0},
      {"Pause while stopped", [&] { Player.Pause(); }, TStatus::Stopped, {Silence}, 3, 0},
      {"Play after Stop: the piece over from its start", [&] { Player.Play(); }, TStatus::Playing,
       {PieceBuffer(6, 0), PieceBuffer(6, 1)}, 4, 1},
  };
  // Each step acts first, then checks the status, the buffers it refills and the signals so far.
  for (const auto& Step : Steps) {
    SCOPED_TRACE(Step.Name);
    Step.Do();
    EXPECT_EQ(Player.Status(), Step.Status);
    for (std::size_t b = 0; b < Step.Played.size(); ++b) EXPECT_TRUE(PlayOne() == Step.Played[b]) << "buffer " << b;
    EXPECT_EQ(StatusChanges.count(), Step.StatusChanges);
    EXPECT_EQ(PieceChanges.count(), Step.PieceChanges);
  }
  // Two buffers of the restarted piece.
  EXPECT_EQ(Player.PositionFrames(), 2 * Frames);
  // Next draws another piece, so a seed is set and PieceChanges goes from 1 to 2.
  Player.Next();
  EXPECT_EQ(PieceChanges.count(), 2);
  EXPECT_NE(Player.Seed(), std::nullopt);
  EXPECT_EQ(Form->toolTip(), Text("Пьеса %1").arg(*Player.Seed()));
  Player.Raise();
  EXPECT_TRUE(Form->isActiveWindow());
  // Quit closes the window as the close box does: it is hidden, the device is released and the
  // player is stopped.
  Player.Quit();
  EXPECT_FALSE(Form->isVisible()) << "closed as the close box closes it";
  EXPECT_EQ(SoundUsers, 0);
  EXPECT_EQ(Player.Status(), TStatus::Stopped);
  // After the close, Play leaves the status Stopped.
  Player.Play();
  EXPECT_EQ(Player.Status(), TStatus::Stopped) << "nothing plays after the close";
}

}  // namespace
