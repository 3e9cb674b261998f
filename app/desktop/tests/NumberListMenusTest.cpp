// The recent and favourite numbers in the window's menu, on Qt's offscreen platform: what the
// submenus list after a few numbers, what choosing one plays, Ctrl+D, the lists across a restart
// and between two windows open at once, and a list file the program cannot use.
#include <QFile>
#include <QSignalSpy>

#include "app/desktop/tests/WindowMenuFixture.h"
#include "app/desktop/WindowTexts.h"

namespace {

// A submenu's items as "text", with "*" after the checked one and "(off)" after disabled ones.
QStringList Items(const QMenu& Menu) {
  QStringList Seen;
  for (const QAction* Item : Menu.actions())
    Seen << Item->text() + (Item->isChecked() ? "*" : "") + (Item->isEnabled() ? "" : "(off)");
  return Seen;
}

QByteArray Contents(const QString& Path) {
  QFile File(Path);
  return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray("(missing)");
}

class NumberListMenusTest : public WindowMenuTest {
 protected:
  QString RecentFile() const { return Config.filePath("veltikan/recent-numbers"); }
  QString FavouritesFile() const { return Config.filePath("veltikan/favourite-numbers"); }

  void PlayTyped(const char* Number) {
    AnswerSeedDialog(Number, Qt::Key_Return);
    Press(Qt::Key_N, Qt::ControlModifier);
  }

  QStringList SubmenuItems(const char* Title) {
    QStringList Seen;
    if (!InSubmenu(Title, [&](QMenu& Menu) { Seen = Items(Menu); })) Seen << "(cannot open)";
    return Seen;
  }
};

TEST_F(NumberListMenusTest, TheNumbersPlayedAreRecentNewestFirstAndPlayAgainFromTheMenu) {
  Open("5");
  EXPECT_EQ(SubmenuItems(FavouriteNumbersText), QStringList{"(cannot open)"}) << "no favourites yet";
  PlayTyped("-6");
  PlayTyped("5");
  Press(Qt::Key_R, Qt::ControlModifier);
  const QString Random = QString::number(Form->Player().Seed().value());
  EXPECT_EQ(SubmenuItems(RecentNumbersText), QStringList({Random + "*", "5", "-6"}));
  EXPECT_EQ(Contents(RecentFile()), "veltikan-numbers 1\n" + Random.toUtf8() + "\n5\n-6\n");

  // Chosen from the submenu, a number plays as a typed one does: the piece playing fades out
  // over one buffer, and the number's piece starts from its first frame.
  InSubmenu(RecentNumbersText, [](QMenu& Menu) {
    for (QAction* Item : Menu.actions())
      if (Item->text() == "-6") QTest::mouseClick(&Menu, Qt::LeftButton, {}, Menu.actionGeometry(Item).center());
  });
  EXPECT_EQ(Form->Player().Seed(), -6);
  EXPECT_TRUE(PlayOne() != Silence) << "the fade-out buffer";
  EXPECT_TRUE(PlayOne() == PieceBuffer(-6, 0));
  EXPECT_EQ(SubmenuItems(RecentNumbersText), QStringList({"-6*", Random, "5"}));

  // Ten are kept.
  for (int Number = 100; Number < 112; ++Number) Form->Player().PlaySeed(Number);
  EXPECT_EQ(SubmenuItems(RecentNumbersText),
            QStringList({"111*", "110", "109", "108", "107", "106", "105", "104", "103", "102"}));
}

TEST_F(NumberListMenusTest, CtrlDKeepsTheNumberAmongTheFavouritesAcrossARestart_AndTakesItOut) {
  Open("7");
  EXPECT_NE(Action(AddToFavouritesText), nullptr);
  Press(Qt::Key_D, Qt::ControlModifier);
  EXPECT_EQ(Action(AddToFavouritesText), nullptr);
  EXPECT_NE(Action(RemoveFromFavouritesText), nullptr) << "the item says what Ctrl+D does next";
  PlayTyped("8");
  EXPECT_NE(Action(AddToFavouritesText), nullptr) << "8 is not among them";
  Press(Qt::Key_D, Qt::ControlModifier);
  EXPECT_EQ(SubmenuItems(FavouriteNumbersText), QStringList({"8*", "7"}));
  EXPECT_EQ(Contents(FavouritesFile()), "veltikan-numbers 1\n8\n7\n");

  // The program started again, on another number.
  Form->close();
  Form.reset();
  Open("9");
  EXPECT_EQ(SubmenuItems(FavouriteNumbersText), QStringList({"8", "7"}));
  EXPECT_EQ(SubmenuItems(RecentNumbersText), QStringList({"9*", "8", "7"}));
  InSubmenu(FavouriteNumbersText, [](QMenu& Menu) {
    QTest::mouseClick(&Menu, Qt::LeftButton, {}, Menu.actionGeometry(Menu.actions().at(1)).center());
  });
  EXPECT_EQ(Form->Player().Seed(), 7);
  EXPECT_NE(Action(RemoveFromFavouritesText), nullptr);
  Press(Qt::Key_D, Qt::ControlModifier);
  EXPECT_EQ(SubmenuItems(FavouriteNumbersText), QStringList({"8"}));
  EXPECT_EQ(Contents(FavouritesFile()), "veltikan-numbers 1\n8\n");
}

// The other window, here its lists as another process has them (the end-to-end test runs two
// programs).
TEST_F(NumberListMenusTest, TwoWindowsOpenAtOnceKeepEachOthersNumbers) {
  Open("1");
  TNumberLists Other(Config.filePath("veltikan"));
  Press(Qt::Key_D, Qt::ControlModifier);
  Other.Favourites.PutFirst(2);  // without having seen 1
  Other.Recent.PutFirst(2);
  EXPECT_EQ(Contents(FavouritesFile()), "veltikan-numbers 1\n2\n1\n");
  EXPECT_EQ(SubmenuItems(FavouriteNumbersText), QStringList({"2", "1*"})) << "the other window's number shows";
  EXPECT_EQ(SubmenuItems(RecentNumbersText), QStringList({"2", "1*"}));
  Other.Favourites.Remove(1);
  QContextMenuEvent Event(QContextMenuEvent::Keyboard, QPoint(30, 30), Form->mapToGlobal(QPoint(30, 30)));
  QTimer::singleShot(50, [] { QApplication::activePopupWidget()->close(); });
  QApplication::sendEvent(Form.get(), &Event);
  EXPECT_NE(Action(AddToFavouritesText), nullptr) << "the menu, opened, says what the file says";
}

TEST_F(NumberListMenusTest, AListFileThatCannotBeUsedIsSaidOnceLeftAsItIsAndThePieceStillPlays) {
  QDir().mkpath(Config.filePath("veltikan"));
  const QByteArray Newer = "veltikan-numbers 3\n12\nsomething new\n";
  {
    QFile File(FavouritesFile());
    ASSERT_TRUE(File.open(QIODevice::WriteOnly));
    File.write(Newer);
  }
  ::testing::internal::CaptureStderr();
  Open("3");
  Press(Qt::Key_D, Qt::ControlModifier);
  Press(Qt::Key_D, Qt::ControlModifier);
  PlayTyped("4");
  Press(Qt::Key_D, Qt::ControlModifier);
  const QStringList Favourites = SubmenuItems(FavouriteNumbersText);
  const std::string Said = ::testing::internal::GetCapturedStderr();

  const std::string Line = "veltikan: " + FavouritesFile().toStdString() +
                           " was written by a newer version of the program; it is left as it is\n";
  EXPECT_EQ(QString::fromStdString(Said).count("veltikan: "), 1) << Said;
  EXPECT_NE(Said.find(Line), std::string::npos) << Said;
  EXPECT_EQ(Contents(FavouritesFile()), Newer);
  EXPECT_EQ(Favourites, QStringList({QString::fromStdString(Line).mid(10).trimmed() + "(off)", "4*"}))
      << "the reason heads the submenu; the run keeps its own favourites";
  EXPECT_EQ(Form->Player().Seed(), 4);
  EXPECT_EQ(Form->Player().Status(), TPlayerControl::TStatus::Playing);
  EXPECT_EQ(SubmenuItems(RecentNumbersText), QStringList({"4*", "3"})) << "the other list is kept as usual";
}

}  // namespace
