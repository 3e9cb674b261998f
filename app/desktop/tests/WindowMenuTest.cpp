// The window's menu and shortcuts on Qt's offscreen platform, with a recording wave device: each
// action's effect on what the device gets, buffer by buffer, against the pieces rendered alone
// and the fades as documented; the seed dialog's answers that change nothing; the number on the
// clipboard, in the tooltip and in the accessible description; the media controls' interface;
// the sleep timer's submenu, its line in the tooltip, and its end, which pauses the player.
#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <algorithm>
#include <cstring>
#include <memory>

#include "app/desktop/tests/WindowMenuFixture.h"
#include "app/desktop/PieceInfoDialog.h"
#include "app/picture/PiecePicture.h"
#include "app/desktop/WindowMenu.h"
#include "app/desktop/WindowTexts.h"

namespace {

TEST_F(WindowMenuTest, AnotherNumberReplacesThePieceOnTheRunningDeviceAfterOneFadedBuffer) {
  Open("1");
  EXPECT_TRUE(PlayOne() == PieceBuffer(1, 4));
  QString Seen, Prompt;
  WhenModal([&](QWidget* Modal) { Prompt = static_cast<QInputDialog*>(Modal)->labelText(); });
  AnswerSeedDialog("77", Qt::Key_Return, &Seen);
  Press(Qt::Key_N, Qt::ControlModifier);
  EXPECT_EQ(Seen, "0|0") << "the start-up's dialog: 0, selected";
  EXPECT_EQ(Prompt, Text(SeedPrompt));
  EXPECT_TRUE(PlayOne() == PieceBuffer(1, 5, TGain::Out)) << "the old piece fades out over one buffer";
  EXPECT_TRUE(PlayOne() == PieceBuffer(77, 0)) << "the new piece from its first frame, at full level";
  EXPECT_TRUE(PlayOne() == PieceBuffer(77, 1));
  EXPECT_EQ(Form->Player().PositionFrames(), 2 * Frames);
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
    EXPECT_TRUE(PlayOne() == PieceBuffer(1, Next++));
    TMessageSeen Box;
    WhenModal(Answer.Answer);
    if (Answer.BoxText) QTimer::singleShot(50, [&] { CloseMessageBox(&Box); });
    Press(Qt::Key_N, Qt::ControlModifier);
    if (Answer.BoxText) {
      EXPECT_EQ(Box.Text, Text(Answer.BoxText));
      EXPECT_EQ(Box.Title, Text(WindowCaption));
      EXPECT_EQ(Box.Icon, QMessageBox::Critical);
    }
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
    const std::int32_t Seed = Form->Player().Seed().value();
    EXPECT_GE(Seed, 0);
    EXPECT_LE(Seed, 10000000);
    EXPECT_TRUE(PlayOne() != Silence) << "a fade-out buffer";
    EXPECT_TRUE(PlayOne() == PieceBuffer(Seed, 0));
    EXPECT_EQ(Form->toolTip(), Text("Пьеса %1").arg(Seed));
    Drawn.push_back(Seed);
  }
  EXPECT_FALSE(Drawn[0] == Drawn[1] && Drawn[1] == Drawn[2]) << "three draws of 10000001 numbers alike";
  // The whole range is used: of 40 draws, some fall in each half (all in one: 2 in 2^40).
  for (int Draw = 0; Draw < 37; ++Draw) {
    Press(Qt::Key_R, Qt::ControlModifier);
    Drawn.push_back(Form->Player().Seed().value());
  }
  const auto [Least, Most] = std::minmax_element(Drawn.begin(), Drawn.end());
  EXPECT_GE(*Least, 0);
  EXPECT_LT(*Least, 5000000);
  EXPECT_GT(*Most, 5000000);
  EXPECT_LE(*Most, 10000000);
}

TEST_F(WindowMenuTest, CopyPutsTheNumberOnTheClipboard) {
  Open("-42");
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
    Offered = QFileInfo(Dialog->selectedFiles().value(0)).fileName();
    Dialog->reject();
  });
  Press(Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(Offered, "veltikan-42.flac");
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
  const std::int64_t Position = Form->Player().PositionFrames();
  EXPECT_TRUE(PlayOne() == Silence);
  EXPECT_TRUE(PlayOne() == Silence);
  EXPECT_EQ(Form->Player().PositionFrames(), Position) << "nothing rendered while paused";
  Press(Qt::Key_Space);
  EXPECT_EQ(Form->Player().Status(), TPlayerControl::TStatus::Playing);
  EXPECT_NE(Action("Пауза"), nullptr);
  EXPECT_TRUE(PlayOne() == PieceBuffer(3, 6, TGain::In));
  EXPECT_TRUE(PlayOne() == PieceBuffer(3, 7));
}

TEST_F(WindowMenuTest, RightClickAndTheMenuKeyOpenTheMenuOfActions) {
  Open("8");
  QGuiApplication::clipboard()->clear();
  const std::function<void()> Openers[] = {
      [&] { QTest::mouseClick(Form->windowHandle(), Qt::RightButton, {}, QPoint(30, 30)); },
      // The Menu key: the X11 platform turns it into this event (the offscreen one does not; the
      // end-to-end test presses the real key).
      [&] {
        QContextMenuEvent Event(QContextMenuEvent::Keyboard, QPoint(30, 30), Form->mapToGlobal(QPoint(30, 30)));
        QApplication::sendEvent(Form.get(), &Event);
      },
  };
  for (const auto& OpenMenu : Openers) {
    SCOPED_TRACE(&OpenMenu == &Openers[0] ? "right click" : "the Menu key");
    QStringList Seen;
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
    QTest::qWait(200);
    EXPECT_EQ(Seen, QStringList({Text("Другое число…\tCtrl+N"), Text("Случайное число\tCtrl+R"),
                                 Text("Недавние\t"), Text("Избранное\t"), Text("Сохранить пьесу…\tCtrl+S"), "-",
                                 Text("Копировать число\tCtrl+C"), Text("В избранное\tCtrl+D"),
                                 Text("О пьесе…\tCtrl+I"), Text("Пауза\tSpace"), "-",
                                 Text("Остановить через…\t")}));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "8");
    QGuiApplication::clipboard()->clear();
  }
}

// Ctrl+I: the picture of the piece playing, drawn off the window's thread, with its name and the
// cycle's length; Escape closes it and the piece plays on.
TEST_F(WindowMenuTest, CtrlIShowsThePiecesPictureNameAndLength) {
  Open("42");
  QString Title;
  QStringList Texts;
  QImage Shown;
  WhenModal([&](QWidget* Modal) {
    auto* Dialog = qobject_cast<TPieceInfoDialog*>(Modal);
    ASSERT_NE(Dialog, nullptr);
    Title = Dialog->windowTitle();
    for (const QLabel* Label : Dialog->findChildren<QLabel*>())
      if (!Label->text().isEmpty()) Texts << Label->text();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Dialog->Picture->pixmap().isNull(); }, 5000));
    Shown = Dialog->Picture->pixmap().toImage().convertToFormat(QImage::Format_RGBA8888);
    QTest::keyClick(Dialog, Qt::Key_Escape);
  });
  Press(Qt::Key_I, Qt::ControlModifier);
  EXPECT_EQ(Title, Text("О пьесе"));
  EXPECT_EQ(Texts, QStringList({Text("Пьеса 42"), Text("Длина цикла: 22:45")}));
  const TPicture Drawn = DrawPictureOfSeed(42, PictureSize);
  ASSERT_EQ(Shown.width(), PictureSize);
  ASSERT_EQ(Shown.height(), PictureSize);
  EXPECT_EQ(std::memcmp(Shown.constBits(), Drawn.Rgba.data(), Drawn.Rgba.size()), 0) << "the piece's own pixels";
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(Form->Player().Status(), TPlayerControl::TStatus::Playing);
}

TEST_F(WindowMenuTest, AfterABadNumberAtStartAnotherNumberStartsTheSound) {
  TMessageSeen Box;
  CloseMessageBox(&Box);
  Open("abc");
  EXPECT_TRUE(Device.Calls.empty());
  EXPECT_EQ(Form->toolTip(), "");
  EXPECT_FALSE(Action(CopyNumberText)->isEnabled()) << "no number to copy";
  AnswerSeedDialog("5", Qt::Key_Return);
  Press(Qt::Key_N, Qt::ControlModifier);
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
  EXPECT_EQ(Player.CycleFrames(), std::int64_t{32768} * 1837);
  EXPECT_EQ(Player.Status(), TStatus::Playing);
  EXPECT_EQ(Player.PositionFrames(), 4 * Frames) << "the four buffers the device was primed with";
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
  for (const auto& Step : Steps) {
    SCOPED_TRACE(Step.Name);
    Step.Do();
    EXPECT_EQ(Player.Status(), Step.Status);
    for (std::size_t b = 0; b < Step.Played.size(); ++b) EXPECT_TRUE(PlayOne() == Step.Played[b]) << "buffer " << b;
    EXPECT_EQ(StatusChanges.count(), Step.StatusChanges);
    EXPECT_EQ(PieceChanges.count(), Step.PieceChanges);
  }
  EXPECT_EQ(Player.PositionFrames(), 2 * Frames);
  Player.Next();
  EXPECT_EQ(PieceChanges.count(), 2);
  EXPECT_NE(Player.Seed(), std::nullopt);
  EXPECT_EQ(Form->toolTip(), Text("Пьеса %1").arg(*Player.Seed()));
  Player.Raise();
  EXPECT_TRUE(Form->isActiveWindow());
  Player.Quit();
  EXPECT_FALSE(Form->isVisible()) << "closed as the close box closes it";
  EXPECT_EQ(SoundUsers, 0);
  EXPECT_EQ(Player.Status(), TStatus::Stopped);
  Player.Play();
  EXPECT_EQ(Player.Status(), TStatus::Stopped) << "nothing plays after the close";
}

// The durations the submenu offers, and "Не останавливать", in the menu's order.
const QStringList SleepChoices = {Text("15 минут"), Text("30 минут"), Text("45 минут"), Text("60 минут"),
                                  Text("90 минут"), Text("Не останавливать")};

QStringList With(QStringList Items, int At, const QString& Item) {
  Items.insert(At, Item);
  return Items;
}

TEST_F(WindowMenuTest, TheSleepTimersSubmenuChecksOneDurationAndTheTooltipSaysTheTimeLeft) {
  Open("5");
  EXPECT_EQ(SleepItems(), Offered(SleepChoices, Text("Не останавливать")));
  EXPECT_EQ(Form->toolTip(), Text("Пьеса 5"));
  const struct {
    const char* Item;
    int Minutes;
    const char* Left;  // as the tooltip says it, the four primed buffers counted
  } Choices[] = {{"15 минут", 15, "15:00"}, {"30 минут", 30, "30:00"}, {"45 минут", 45, "45:00"},
                 {"60 минут", 60, "1:00:00"}, {"90 минут", 90, "1:30:00"}};
  for (const auto& Choice : Choices) {
    SCOPED_TRACE(Choice.Item);
    Choose(Text(Choice.Item));
    EXPECT_EQ(SleepItems(), Offered(SleepChoices, Text(Choice.Item)));
    EXPECT_EQ(Form->Player().SleepTimerFrames(), std::int64_t{Choice.Minutes} * 60 * 44100);
    EXPECT_EQ(Form->toolTip(), Text("Пьеса 5\nОстановится через %1").arg(Choice.Left));
    EXPECT_EQ(Form->Label1->toolTip(), Form->toolTip());
    EXPECT_EQ(Form->accessibleDescription(), Text("Пьеса 5"));
  }
  // The time left goes down as the piece is heard, said in the tooltip within a second, and
  // stands still while paused.
  Choose(Text("15 минут"));
  for (int b = 0; b < 50; ++b) PlayOne();  // 1.16 s
  QTest::qWait(2 * TWindowPlayer::SleepWatchMilliseconds);
  EXPECT_EQ(Form->toolTip(), Text("Пьеса 5\nОстановится через 14:59"));
  Press(Qt::Key_Space);
  PlayOne();  // the pause's fade, heard and counted
  const std::optional<std::int64_t> Paused = Form->Player().SleepRemainingFrames();
  for (int b = 0; b < 5; ++b) EXPECT_TRUE(PlayOne() == Silence);
  EXPECT_EQ(Form->Player().SleepRemainingFrames(), Paused) << "a pause holds the timer";
  EXPECT_EQ(Paused, (38760 - 51) * std::int64_t{Frames}) << "15 min rounded up to buffers, 51 of them heard";
  Press(Qt::Key_Space);
  Choose(Text("Не останавливать"));
  EXPECT_EQ(SleepItems(), Offered(SleepChoices, Text("Не останавливать")));
  EXPECT_EQ(Form->Player().SleepTimerFrames(), std::nullopt);
  EXPECT_EQ(Form->Player().SleepRemainingFrames(), std::nullopt);
  EXPECT_EQ(Form->toolTip(), Text("Пьеса 5"));
}

// --stop-after gives the window its timer before anything plays, as if chosen from the submenu: a
// duration it offers is checked there, another one is added in order, named as a length, and
// stays on offer once turned off.
TEST_F(WindowMenuTest, ATimerFromTheCommandLineIsCheckedInTheSubmenu) {
  const struct {
    const char* Name;
    std::optional<std::int64_t> Frames;
    const char* Checked;
    const char* Added;  // the item added, if any, and where
    int AddedAt;
    const char* Hint;
  } Cases[] = {
      {"none", std::nullopt, "Не останавливать", nullptr, 0, "Пьеса 5"},
      {"one the submenu offers", 15 * 60 * 44100, "15 минут", nullptr, 0, "Пьеса 5\nОстановится через 15:00"},
      {"a shorter one", 3 * 44100, "0:03", "0:03", 0, "Пьеса 5\nОстановится через 0:03"},
      {"one between", 100 * 60 * 44100, "1:40:00", "1:40:00", 5, "Пьеса 5\nОстановится через 1:40:00"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    Open("5", Case.Frames);
    const QStringList Items = Case.Added ? With(SleepChoices, Case.AddedAt, Case.Added) : SleepChoices;
    EXPECT_EQ(SleepItems(), Offered(Items, Text(Case.Checked)));
    EXPECT_EQ(Form->Player().SleepTimerFrames(), Case.Frames);
    EXPECT_EQ(Form->toolTip(), Text(Case.Hint));
    if (Case.Added) {
      Choose(Text("Не останавливать"));
      EXPECT_EQ(SleepItems(), Offered(Items, Text("Не останавливать")));
      Choose(Case.Added);
      EXPECT_EQ(SleepItems(), Offered(Items, Text(Case.Added)));
      EXPECT_EQ(Form->Player().SleepTimerFrames(), Case.Frames);
    }
    Form->close();
  }
}

// The timer counts from the piece's first frame, goes on across another number, fades the sound
// out over its last frames (here all of them) and pauses the player: the media controls see
// Paused, the submenu "Не останавливать", and the pause action offers to resume, which goes on
// from the frame after the timer's end with the usual fade-in.
TEST_F(WindowMenuTest, TheTimerGoesOnAcrossAnotherNumberThenFadesOutAndPauses) {
  using TStatus = TPlayerControl::TStatus;
  constexpr std::int64_t Second = 44100;  // E: 44 buffers; the fade from frame 956 on
  Open("5", Second);
  TPlayerControl& Player = Form->Player();
  QSignalSpy StatusChanges(&Player, &TPlayerControl::StatusChanged);
  const TBuffer Five = RenderPiece(5, 9 * Frames);
  const auto Buffer = [](const TBuffer& Stream, int Index) {
    return TBuffer(Stream.begin() + 2 * Frames * Index, Stream.begin() + 2 * Frames * (Index + 1));
  };
  const std::vector<char> Primed = QueuedBytes();
  ASSERT_EQ(Primed.size(), 4u * 4 * Frames);
  TBuffer Queued(Primed.size() / 2);
  std::memcpy(Queued.data(), Primed.data(), Primed.size());
  EXPECT_TRUE(Queued == WithSleepFade(TBuffer(Five.begin(), Five.begin() + 8 * Frames), Second, 0))
      << "the four buffers primed are the timer's first";
  for (int b = 4; b < 8; ++b) EXPECT_TRUE(PlayOne() == WithSleepFade(Buffer(Five, b), Second, b * Frames)) << b;
  Press(Qt::Key_R, Qt::ControlModifier);
  const std::int32_t Next = Player.Seed().value();
  EXPECT_TRUE(PlayOne() == WithSleepFade(WithGain(Buffer(Five, 8), TGain::Out), Second, 8 * Frames))
      << "the switch's fade, then the timer's";
  const TBuffer New = RenderPiece(Next, 37 * Frames);
  for (int b = 0; b < 35; ++b) {
    EXPECT_TRUE(PlayOne() == WithSleepFade(Buffer(New, b), Second, (9 + b) * Frames)) << "new piece's buffer " << b;
  }
  EXPECT_TRUE(PlayOne() == Silence) << "the timer's end";
  EXPECT_TRUE(QTest::qWaitFor([&] { return Player.Status() == TStatus::Paused; }, 5000));
  EXPECT_EQ(StatusChanges.count(), 1);
  EXPECT_EQ(SleepItems(), Offered(With(SleepChoices, 0, "0:01"), Text("Не останавливать")));
  EXPECT_NE(Action(ResumeText), nullptr) << "the pause action offers to resume";
  EXPECT_EQ(Form->toolTip(), Text("Пьеса %1").arg(Next));
  EXPECT_EQ(Form->Player().SleepRemainingFrames(), std::nullopt);
  EXPECT_TRUE(PlayOne() == Silence);
  EXPECT_TRUE(PlayOne() == Silence);
  Press(Qt::Key_Space);
  EXPECT_EQ(Player.Status(), TStatus::Playing);
  EXPECT_TRUE(PlayOne() == WithGain(Buffer(New, 35), TGain::In));
  EXPECT_TRUE(PlayOne() == Buffer(New, 36));
}

}  // namespace
