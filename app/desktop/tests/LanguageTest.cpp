// Every dialog the window can show, in the language the user's locale gives (run once with a
// Russian and once with an English LANG, under a real X server): each text a person can read is
// taken from the widgets, and a screenshot of each dialog goes to the artifacts folder. Russian
// shows the program's own texts as written and no English word of Qt's; English shows no Cyrillic
// but the program's name.
#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProgressDialog>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTreeView>
#include <cstdlib>

#include "app/desktop/PieceInfoDialog.h"
#include "app/desktop/SaveLengthDialog.h"
#include "app/desktop/SavePiece.h"
#include "app/desktop/WindowLanguage.h"
#include "app/desktop/WindowTexts.h"
#include "app/desktop/tests/WindowTestSupport.h"

namespace {

// The language the locale gives this run, as the program chooses it.
bool RussianShown() { return WindowLanguageFor(QLocale::system()) == TWindowLanguage::Russian; }
QString LanguageName() { return RussianShown() ? QStringLiteral("ru") : QStringLiteral("en"); }

QString Source(const char* Text) { return QString::fromUtf8(Text); }

// Every text a person can read in Dialog: its title, its labels, its buttons and their tooltips,
// the items of its lists of choices and the heads of its columns. What the user typed or chose
// (file names, folders) is not the program's to translate and is left out.
QStringList ReadableTexts(QWidget* Dialog) {
  QStringList Texts{Dialog->windowTitle()};
  for (QWidget* Child : Dialog->findChildren<QWidget*>()) {
    if (!Child->isVisibleTo(Dialog)) continue;
    if (auto* Label = qobject_cast<QLabel*>(Child)) Texts << Label->text();
    if (auto* Button = qobject_cast<QAbstractButton*>(Child)) Texts << Button->text() << Button->toolTip();
    if (auto* Group = qobject_cast<QGroupBox*>(Child)) Texts << Group->title();
    if (auto* Spin = qobject_cast<QSpinBox*>(Child)) Texts << Spin->prefix() << Spin->suffix();
    if (auto* Header = qobject_cast<QHeaderView*>(Child); Header && Header->model()) {
      for (int Section = 0; Section < Header->count(); ++Section)
        if (!Header->isSectionHidden(Section))
          Texts << Header->model()->headerData(Section, Header->orientation()).toString();
    }
    if (auto* Combo = qobject_cast<QComboBox*>(Child); Combo && Combo->objectName() != QLatin1String("lookInCombo")) {
      for (int Item = 0; Item < Combo->count(); ++Item) Texts << Combo->itemText(Item);
    }
  }
  Texts.removeAll(QString());
  return Texts;
}

// The texts of the window's context menu and of its submenus.
QStringList MenuTexts(const QList<QAction*>& Actions) {
  QStringList Texts;
  for (QAction* Action : Actions) {
    if (!Action->text().isEmpty()) Texts << Action->text();
    if (QMenu* Menu = Action->menu()) Texts << MenuTexts(Menu->actions());
  }
  return Texts;
}

// Checks that each of Texts is in the language under test. Given, the parts that come from
// elsewhere (a file's name, the number typed, the system's reason for a failure), is taken out
// first; the program's name may stand in any language.
void ExpectLanguage(const QString& What, QStringList Texts, const QStringList& Given = {}) {
  static const QRegularExpression Latin(QStringLiteral("[A-Za-z]"));
  static const QRegularExpression Cyrillic(QStringLiteral("[\\x{0400}-\\x{04FF}]"));
  EXPECT_FALSE(Texts.isEmpty()) << What.toStdString();
  for (QString Text : Texts) {
    const QString Seen = Text;
    for (const QString& Part : Given) Text.remove(Part);
    Text.remove(Source(ProgramName));
    Text.remove(Source(SaveFlacFilter));
    Text.remove(Source(SaveWavFilter));
    EXPECT_FALSE(Text.contains(RussianShown() ? Latin : Cyrillic))
        << What.toStdString() << ": \"" << Seen.toStdString() << "\" is not all in " << LanguageName().toStdString();
  }
}

// The dialog as the X server shows it, into the artifacts folder.
void Screenshot(QWidget* Dialog, const QString& Name) {
  const QString Folder = QStringLiteral(VELTIKAN_ARTIFACTS_DIR "/dialogs");
  QDir().mkpath(Folder);
  QCoreApplication::processEvents();
  QPixmap Shot = Dialog->screen() ? Dialog->screen()->grabWindow(Dialog->winId()) : QPixmap();
  if (Shot.isNull()) Shot = Dialog->grab();
  EXPECT_TRUE(Shot.save(QStringLiteral("%1/%2-%3.png").arg(Folder, LanguageName(), Name))) << Name.toStdString();
}

// Reads and photographs the next modal dialog of the given class, then lets Then answer it.
void WhenModalRead(const QString& Name, const char* Class, QStringList* Texts, std::function<void(QWidget*)> Then) {
  WhenModal([=](QWidget* Modal) {
    if (!Modal->inherits(Class) || !Modal->isVisible()) {
      WhenModalRead(Name, Class, Texts, Then);  // the one before is still closing
      return;
    }
    EXPECT_TRUE(QTest::qWaitForWindowExposed(Modal));
    *Texts = ReadableTexts(Modal);
    Screenshot(Modal, Name);
    Then(Modal);
  });
}

QAction* ActionNamed(QWidget& Window, const char* Text) {
  for (QAction* Action : Window.actions())
    if (Action->text() == WindowText(Text)) return Action;
  ADD_FAILURE() << "no menu item " << Text;
  return nullptr;
}

class LanguageTest : public WindowTest {};

TEST(WindowLanguage, ComesFromTheMostPreferredLanguage) {
  const struct {
    const char* Locale;
    TWindowLanguage Language;
  } Cases[] = {{"ru_RU", TWindowLanguage::Russian}, {"ru_UA", TWindowLanguage::Russian},
               {"C", TWindowLanguage::Russian},     {"en_US", TWindowLanguage::English},
               {"en_GB", TWindowLanguage::English}, {"de_DE", TWindowLanguage::English},
               {"uk_UA", TWindowLanguage::English}};
  for (const auto& Case : Cases)
    EXPECT_EQ(WindowLanguageFor(QLocale(QString::fromLatin1(Case.Locale))), Case.Language) << Case.Locale;
}

TEST(WindowLanguage, IsTheOneThisTestWasStartedFor) {
  const char* Expected = std::getenv("VELTIKAN_EXPECTED_LANGUAGE");
  ASSERT_NE(Expected, nullptr);
  EXPECT_EQ(LanguageName().toStdString(), Expected);
}

// The start-up dialog; "Другое число…" and the error box after a number that is not one; the
// box saying the sound device cannot be opened; the window's menu and tooltip.
TEST_F(LanguageTest, TheNumberDialogsTheErrorBoxesAndTheMenu) {
  QStringList StartUp, Another, NotANumber, NoDevice;
  WhenModalRead("start-up", "QInputDialog", &StartUp, [](QWidget* Modal) { QTest::keyClick(Modal, Qt::Key_Return); });
  TForm1 Form(std::nullopt);
  Form.show();
  ExpectLanguage("the start-up dialog", StartUp, {QStringLiteral("10000000")});
  if (RussianShown()) EXPECT_TRUE(StartUp.contains(Source(SeedPrompt)));
  else EXPECT_TRUE(StartUp.contains(QStringLiteral("Enter any whole number from 0 to 10000000")));

  WhenModalRead("another-number", "QInputDialog", &Another, [&](QWidget* Modal) {
    QTest::keyClicks(Modal->findChild<QLineEdit*>(), QStringLiteral("abc"));
    WhenModalRead("not-a-number", "QMessageBox", &NotANumber, [](QWidget* Box) { QTest::keyClick(Box, Qt::Key_Return); });
    QTest::keyClick(Modal, Qt::Key_Return);
  });
  if (QAction* AnotherNumber = ActionNamed(Form, AnotherNumberText)) AnotherNumber->trigger();
  ExpectLanguage("\"Другое число…\"", Another, {QStringLiteral("10000000")});
  // The message is the number's conversion error, the same in every language.
  const QString Conversion = QStringLiteral("'abc' is not a valid integer value.");
  EXPECT_TRUE(NotANumber.contains(Conversion));
  ExpectLanguage("the box after a bad number", NotANumber, {Conversion});

  ExpectLanguage("the window's menu", MenuTexts(Form.actions()), {QStringLiteral("Ctrl")});
  ExpectLanguage("the window's tooltip", {Form.toolTip()});
  if (RussianShown()) EXPECT_EQ(Form.toolTip(), QStringLiteral("Пьеса 0"));
  else EXPECT_EQ(Form.toolTip(), QStringLiteral("Piece 0"));
  Form.close();  // the sound stops: the next window opens the device anew

  const QString Reason = QStringLiteral("No such file or directory");
  Device.OpenFailure = Reason.toStdString();
  WhenModalRead("no-sound-device", "QMessageBox", &NoDevice, [](QWidget* Box) { QTest::keyClick(Box, Qt::Key_Return); });
  TForm1 Silent(std::string("7"));
  ExpectLanguage("the box saying the device cannot be opened", NoDevice, {Reason});
  Silent.close();
}

// Saving: the file dialog, the question before replacing a file, the length, the progress, the
// box after a failure; and "О пьесе…".
TEST_F(LanguageTest, TheSaveDialogsAndThePieceInfo) {
  TForm1 Form(std::string("42"));
  Form.show();
  QTemporaryDir Folder;
  ASSERT_TRUE(Folder.isValid());
  const QString Existing = Folder.filePath(QStringLiteral("taken.flac"));
  QFile(Existing).open(QIODevice::WriteOnly);
  QDir(Folder.path()).mkdir(QStringLiteral("older pieces"));
  const QStringList Given{QDir::toNativeSeparators(Existing), QStringLiteral("taken.flac"),
                          DefaultSaveFileName(42)};

  QStringList FileDialog, FileKinds, Replace, Length;
  WhenModalRead("save-file", "QFileDialog", &FileDialog, [&](QWidget* Modal) {
    auto* Dialog = qobject_cast<QFileDialog*>(Modal);
    ASSERT_NE(Dialog, nullptr);
    Dialog->setDirectory(Folder.path());
    // The kind of each entry the folder lists, a folder's named by Qt.
    auto* View = Dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(View, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([View] { return View->model()->rowCount(View->rootIndex()) == 2; }, 10000));
    for (int Row = 0; Row < View->model()->rowCount(View->rootIndex()); ++Row)
      FileKinds << View->model()->index(Row, 2, View->rootIndex()).data().toString();
    auto* Name = Dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(Name, nullptr);
    Name->selectAll();
    QTest::keyClicks(Name, Existing);
    WhenModalRead("save-replace", "QMessageBox", &Replace, [&](QWidget* Box) {
      auto* Question = qobject_cast<QMessageBox*>(Box);
      ASSERT_NE(Question, nullptr);
      // The whole piece: long enough to be cancelled while under way.
      WhenModalRead("save-length", "TSaveLengthDialog", &Length, [](QWidget* Lengths) { QTest::keyClick(Lengths, Qt::Key_Return); });
      Question->button(QMessageBox::Yes)->click();
    });
    QTest::keyClick(Name, Qt::Key_Return);
  });
  const QPointer<TSaveProgress> Save = SavePieceWithDialogs(&Form, 42);
  ASSERT_NE(Save, nullptr);
  bool Ended = false;
  QObject::connect(Save, &TSaveProgress::Ended, &Form, [&Ended] { Ended = true; });
  ExpectLanguage("the file dialog", FileDialog, Given);
  ExpectLanguage("the kinds of the files listed", FileKinds, {QStringLiteral("FLAC")});
  ExpectLanguage("the question before replacing", Replace, Given);
  ExpectLanguage("the length dialog", Length, Given);
  if (RussianShown()) {
    EXPECT_TRUE(FileDialog.contains(Source(SaveFolderLabel)));
    EXPECT_TRUE(Replace.contains(Source(ReplaceQuestion).arg(QDir::toNativeSeparators(Existing))));
    EXPECT_TRUE(Length.contains(Source(SomeMinutesChoice)));
  }

  EXPECT_TRUE(QTest::qWaitForWindowExposed(Save->Dialog()));
  ExpectLanguage("the progress", ReadableTexts(Save->Dialog()), Given);
  Screenshot(Save->Dialog(), QStringLiteral("save-progress"));
  ASSERT_FALSE(Ended);
  QTest::keyClick(Save->Dialog(), Qt::Key_Escape);  // as the user cancels
  EXPECT_TRUE(QTest::qWaitFor([&Ended] { return Ended; }, 30000));

  // A folder that is not there: the save fails, and a box says so.
  TRenderRequest Request;
  Request.Seed = 42;
  const QString Missing = Folder.filePath(QStringLiteral("gone/piece.flac"));
  Request.Path = QFile::encodeName(Missing).toStdString();
  Request.Frames = 44100;
  new TSaveProgress(Request, &Form);
  QMessageBox* Failed = nullptr;
  EXPECT_TRUE(QTest::qWaitFor([&] { return (Failed = Form.findChild<QMessageBox*>()) != nullptr; }, 30000));
  if (Failed) {
    EXPECT_TRUE(QTest::qWaitForWindowExposed(Failed));
    const QString Text = Failed->text();
    // The system's own reason follows the colon; it speaks the system's language.
    const QString Reason = Text.mid(Text.lastIndexOf(QStringLiteral(": ")) + 2);
    ExpectLanguage("the box after a failed save", ReadableTexts(Failed), {QDir::toNativeSeparators(Missing), Reason});
    Screenshot(Failed, QStringLiteral("save-failed"));
    Failed->close();
  }

  TPieceInfoDialog Info(&Form, 42, [](std::int32_t) { return QImage(); });
  Info.show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(&Info));
  const QStringList InfoTexts = ReadableTexts(&Info);
  ExpectLanguage("\"О пьесе…\"", InfoTexts);
  if (RussianShown()) EXPECT_TRUE(InfoTexts.contains(QStringLiteral("Пьеса 42")));
  else EXPECT_TRUE(InfoTexts.contains(QStringLiteral("Piece 42")));
  Screenshot(&Info, QStringLiteral("piece-info"));
  Form.close();
}

// Without Qt's translations (their package not installed) Qt's buttons stay in English (but OK,
// which the program gives itself), its own texts are still Russian, and nothing is said about it.
TEST_F(LanguageTest, WithoutQtsTranslationsQtStaysInEnglishQuietly) {
  if (!RussianShown()) GTEST_SKIP() << "Qt's English is what an English locale shows anyway";
  QTemporaryDir Empty;
  static int Messages = 0;
  const QtMessageHandler Previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {
    ++Messages;
  });
  InstallWindowLanguage(TWindowLanguage::Russian, Empty.path());
  qInstallMessageHandler(Previous);
  EXPECT_EQ(Messages, 0);

  QStringList Texts;
  WhenModalRead("start-up-without-qt-translations", "QInputDialog", &Texts, [](QWidget* Modal) { QTest::keyClick(Modal, Qt::Key_Escape); });
  TForm1 Form(std::nullopt);
  EXPECT_TRUE(Texts.contains(Source(SeedPrompt)));
  EXPECT_TRUE(Texts.contains(QStringLiteral("Cancel")) || Texts.contains(QStringLiteral("&Cancel")));
  Form.close();
  InstallWindowLanguage(TWindowLanguage::Russian);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
  QApplication Application(argc, argv);
  // As the program does at its start.
  InstallWindowLanguage(WindowLanguageFor(QLocale::system()));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
