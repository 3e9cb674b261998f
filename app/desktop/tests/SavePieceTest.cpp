// Saving the piece from the window, on Qt's offscreen platform: the dialogs as a user answers
// them with the keyboard, the files a save writes (compared with the program's own --render) and
// the nothing that a Cancel or a failure leaves, and the render's lowered priority.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QProgressDialog>
#include <QWidget>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <sstream>
#include <thread>

#include "app/desktop/tests/SaveDialogDriving.h"
#include "app/files/BackgroundRender.h"
#include "app/piece/PieceStream.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A save of a minute takes about 0.2 s in an optimised build and far longer under the
// sanitizers; this limit only keeps a hung save from hanging the test.
constexpr auto SaveLimit = 300s;

// The threads of this process whose nice value is Nice.
int ThreadsAtNice(int Nice) {
  // Counts threads at a nice value by reading each thread's stat line under /proc/self/task, so
  // the render's own threads can be told from the test's by their nice value alone.
  int Count = 0;
  for (const auto& Task : fs::directory_iterator("/proc/self/task")) {
    std::ifstream Stat(Task.path() / "stat");
    std::string Line;
    std::getline(Stat, Line);
    // The thread's name (field 2) is in parentheses and may itself contain spaces or ')', so the
    // last ')' marks its end; skipping two characters drops the ')' and the space after it. For
    // "812 (a b) S 1 …", Fields starts at "S".
    const std::size_t AfterName = Line.rfind(')');
    if (AfterName == std::string::npos) continue;
    std::istringstream Fields(Line.substr(AfterName + 2));  // from field 3, the state
    std::string Field;
    // Walks the fields from 3 up to 19, the nice value, and compares only that one. A line with
    // fewer fields simply ends the loop without counting the thread.
    for (int Index = 3; Index <= 19 && Fields >> Field; ++Index) {
      if (Index == 19 && std::stoi(Field) == Nice) ++Count;
    }
  }
  return Count;
}

// Reads the whole file byte for byte, with no newline translation, so the text can be compared
// exactly with what was written.
std::string FileText(const fs::path& File) {
  std::ifstream In(File, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

template <typename TCondition>
bool WaitUntilTrue(TCondition Condition) {
  const auto Limit = std::chrono::steady_clock::now() + 60s;
  // The condition is checked before the clock, so one that already holds returns at once. Callers
  // that need Qt events processed must wait inside the condition themselves, as the tests do with
  // QTest::qWait, because the 1 ms sleep runs no events.
  while (!Condition()) {
    if (std::chrono::steady_clock::now() > Limit) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// The nice value a render's thread should end up with: the process's current value raised by the
// increment, capped at 19, the highest nice Linux allows. A test already at nice 15 with an
// increment of 5 would expect 19, not 20.
int LoweredNice() { return std::min(getpriority(PRIO_PROCESS, 0) + BackgroundNiceIncrement, 19); }

// A temporary folder of the test's own.
class TTempFolder {
 public:
  TTempFolder() {
    char Template[] = "/tmp/veltikan-save-XXXXXX";
    // mkdtemp fills in the XXXXXX in place and creates the folder, which is why Template is a
    // writable array rather than a literal.
    Path = mkdtemp(Template);
  }
  // Removes the folder and everything left in it, so each test starts from an empty folder.
  ~TTempFolder() { fs::remove_all(Path); }
  fs::path Path;
};

// A folder nobody can create a file in, not even root: read-only permissions, and for root (who
// ignores those) the immutable attribute too. Error is what creating a file there fails with.
class TLockedFolder {
 public:
  explicit TLockedFolder(const fs::path& Where) : Path(Where / "locked") {
    fs::create_directory(Path);
    chmod(Path.c_str(), 0555);
    // The immutable attribute is set only when the read-only mode did not already stop the probe,
    // which is the case for root.
    if (Probe() == 0) SetImmutable(true);
    // The probe is repeated, so Error is what creating a file fails with once the folder is
    // locked, or 0 if neither step locked it; the test that uses it then skips.
    Error = Probe();
  }
  // The immutable flag goes first, because while it is set even root cannot change the folder's
  // mode. Restoring 0755 afterwards lets TTempFolder's remove_all delete the folder.
  ~TLockedFolder() {
    SetImmutable(false);
    chmod(Path.c_str(), 0755);
  }
  fs::path Path;
  int Error = 0;

 private:
  // How creating a file fails there, as the file writer first tries it (an unnamed file), or 0.
  int Probe() const {
    // O_TMPFILE creates an unnamed file in the folder, which needs write access to it. The file is
    // closed at once and so vanishes, leaving the folder's listing unchanged whether or not the
    // probe succeeds.
    const int Fd = open(Path.c_str(), O_TMPFILE | O_WRONLY, 0666);
    if (Fd >= 0) {
      close(Fd);
      return 0;
    }
    return errno;
  }
  void SetImmutable(bool On) {
    // Reads the folder's flags and changes only the immutable bit, keeping the others. Any failure
    // is ignored, so for a non-root user this does nothing.
    const int Fd = open(Path.c_str(), O_RDONLY | O_DIRECTORY);
    if (Fd < 0) return;
    int Flags = 0;
    if (ioctl(Fd, FS_IOC_GETFLAGS, &Flags) == 0) {
      Flags = On ? (Flags | FS_IMMUTABLE_FL) : (Flags & ~FS_IMMUTABLE_FL);
      ioctl(Fd, FS_IOC_SETFLAGS, &Flags);
    }
    close(Fd);
  }
};

TEST(SaveTexts, DefaultNameExtensionAndLength) {
  const struct {
    std::int32_t Seed;
    const char* Name;
  } Names[] = {{42, "veltikan-42.flac"}, {0, "veltikan-0.flac"}, {-7, "veltikan--7.flac"},
               {10000000, "veltikan-10000000.flac"}, {2147483647, "veltikan-2147483647.flac"}};
  // The name is "veltikan-" followed by the seed as a decimal number, so a negative seed gives two
  // dashes, as with -7.
  for (const auto& Case : Names) EXPECT_EQ(DefaultSaveFileName(Case.Seed), QString(Case.Name));

  const struct {
    const char* Typed;
    bool Wav;
    const char* Path;
  } Paths[] = {
      {"/m/song", false, "/m/song.flac"},      {"/m/song", true, "/m/song.wav"},
      {"/m/song.wav", false, "/m/song.wav"},   {"/m/song.flac", true, "/m/song.flac"},
      {"/m/SONG.WAV", false, "/m/SONG.WAV"},   {"/m/song.Flac", true, "/m/song.Flac"},
      {"/m/song.mp3", false, "/m/song.mp3.flac"}, {"/m/wav", true, "/m/wav.wav"},
      {"/m/a.flac.x", true, "/m/a.flac.x.wav"},
  };
  // A typed .flac or .wav extension, in any letter case, is kept whatever the chosen type. Any
  // other name gets the chosen type's extension appended. Only the last extension counts, so
  // "a.flac.x" gains ".wav", and a bare "wav" without a dot counts as no extension.
  for (const auto& Case : Paths) {
    EXPECT_EQ(PathWithAudioExtension(Case.Typed, Case.Wav), QString(Case.Path)) << Case.Typed;
  }

  const struct {
    std::int64_t Frames;
    const char* Text;
  } Lengths[] = {{PieceCycleFrames, "22:45"}, {0, "0:00"}, {22049, "0:00"}, {22050, "0:01"}, {44100 * 61, "1:01"},
                 {44100 * 3599, "59:59"}, {44100 * 3605, "1:00:05"}, {44100 * 60 * 240, "4:00:00"}};
  // Frames are at 44100 per second and round to the nearest second, so 22049 frames show as 0:00
  // and 22050 as 0:01. Hours appear only from 3600 s on, as 3605 s gives 1:00:05.
  for (const auto& Case : Lengths) EXPECT_EQ(LengthText(Case.Frames), QString(Case.Text)) << Case.Frames;
}

class SaveDialogsTest : public ::testing::Test {
 protected:
  // HOME points at the fixture's own empty folder, so the default save folder depends only on what
  // each test creates there.
  void SetUp() override {
    OldHome = qgetenv("HOME");
    qputenv("HOME", QByteArray::fromStdString(Home.Path.string()));
    qunsetenv("XDG_CONFIG_HOME");  // the music folder comes from HOME's user-dirs.dirs, or HOME/Music
    Window.resize(248, 166);
    Window.show();
  }
  void TearDown() override {
    qputenv("HOME", OldHome);
    // Every test must answer or close every dialog it opened; otherwise the next test's WhenModal
    // would act on a dialog left over from this one.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "a dialog was left open";
  }

  // Constructed before and removed after each test, so every test gets fresh, empty folders.
  TTempFolder Home, Out, Reference;
  QWidget Window;
  QByteArray OldHome;
};

// With no Music folder the default is HOME itself; once HOME/Music exists it is chosen instead.
TEST_F(SaveDialogsTest, DefaultFolderIsTheMusicFolderWhereThereIsOne) {
  EXPECT_EQ(DefaultSaveFolder(), QString::fromStdString(Home.Path.string()));
  fs::create_directory(Home.Path / "Music");
  EXPECT_EQ(DefaultSaveFolder(), QString::fromStdString((Home.Path / "Music").string()));
}

TEST_F(SaveDialogsTest, TheDialogsOfferTheNumbersFileAndTheWholePiece_AndCancelLeavesNothing) {
  fs::create_directory(Home.Path / "Music");
  struct TSeen {
    QString Title, Folder, Name, Filter, AcceptText;
    QStringList Filters;
    bool Saving = false;
    QString LengthTitle, WholeText;
    bool WholeChecked = false, MinutesEnabled = true;
  } Seen;
  const auto LookAtFileDialog = [&Seen](QWidget* Modal) {
    auto* Dialog = qobject_cast<QFileDialog*>(Modal);
    ASSERT_NE(Dialog, nullptr);
    Seen.Title = Dialog->windowTitle();
    Seen.Folder = Dialog->directory().absolutePath();
    Seen.Name = Dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
    Seen.Filters = Dialog->nameFilters();
    Seen.Filter = Dialog->selectedNameFilter();
    Seen.Saving = Dialog->acceptMode() == QFileDialog::AcceptSave;
    Seen.AcceptText = Dialog->labelText(QFileDialog::Accept);
  };
  const auto LookAtLengthDialog = [&Seen](QWidget* Modal) {
    auto* Dialog = qobject_cast<TSaveLengthDialog*>(Modal);
    ASSERT_NE(Dialog, nullptr);
    Seen.LengthTitle = Dialog->windowTitle();
    Seen.WholeText = Dialog->WholePiece->text();
    Seen.WholeChecked = Dialog->WholePiece->isChecked();
    Seen.MinutesEnabled = Dialog->Minutes->isEnabled();
  };
  // Escape in the file dialog.
  WhenModal([&](QWidget* Modal) {
    // The answer is queued before SavePieceWithDialogs is called, because that call stays inside
    // the dialog's own event loop, where the timer fires. CancelDialog queues a second wait that
    // finds this same dialog and presses Escape.
    LookAtFileDialog(Modal);
    CancelDialog();
  });
  const auto Before = FolderListing(Home.Path / "Music");
  EXPECT_EQ(SavePieceWithDialogs(&Window, 42), nullptr);
  EXPECT_EQ(Seen.Title, QString::fromUtf8("Сохранить пьесу"));
  EXPECT_EQ(Seen.Folder, QString::fromStdString((Home.Path / "Music").string()));
  EXPECT_EQ(Seen.Name, QString("veltikan-42.flac"));
  EXPECT_EQ(Seen.Filters, QStringList({"FLAC (*.flac)", "WAV (*.wav)"}));
  EXPECT_EQ(Seen.Filter, QString("FLAC (*.flac)"));
  EXPECT_TRUE(Seen.Saving);
  EXPECT_EQ(Seen.AcceptText, QString::fromUtf8("Сохранить"));
  EXPECT_EQ(FolderListing(Home.Path / "Music"), Before);

  // The offered name accepted as it is, then Escape in the length dialog.
  WhenModal([&](QWidget* Modal) {
    // Queued before the Return that accepts the file dialog, so it is already waiting when the
    // length dialog opens.
    WhenModal([&](QWidget* Length) {
      LookAtLengthDialog(Length);
      QTest::keyClick(Length, Qt::Key_Escape);
    });
    QTest::keyClick(Modal->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")), Qt::Key_Return);
  });
  EXPECT_EQ(SavePieceWithDialogs(&Window, 42), nullptr);
  EXPECT_EQ(Seen.LengthTitle, QString::fromUtf8("Сохранить пьесу"));
  EXPECT_EQ(Seen.WholeText, QString::fromUtf8("&Вся пьеса (22:45)"));
  EXPECT_TRUE(Seen.WholeChecked);
  EXPECT_FALSE(Seen.MinutesEnabled);
  EXPECT_EQ(FolderListing(Home.Path / "Music"), Before);
}

TEST_F(SaveDialogsTest, AMinuteSavedIsExactlyWhatRenderWrites_InTheTypeItsNameSays) {
  const struct {
    std::int32_t Seed;
    const char* Typed;
    int FilterIndex;  // 0 FLAC, 1 WAV
    const char* Written;
  } Cases[] = {
      {42, "one", 1, "one.wav"},
      {-7, "two", 0, "two.flac"},
      {3, "three.WAV", 0, "three.WAV"},  // the name's extension wins over the chosen type
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Typed);
    AnswerFileDialog(Out.Path, Case.Typed, Case.FilterIndex, [] { AnswerLengthDialog(1); });
    // Taken before the save, so that After below can require exactly one new name: no temporary or
    // partial file may stay behind.
    const auto Before = FolderListing(Out.Path);
    TSaveProgress* Save = SavePieceWithDialogs(&Window, Case.Seed);
    ASSERT_NE(Save, nullptr);
    // Returned with the save under way behind a dialog modal to the window alone.
    ASSERT_NE(Save->Dialog(), nullptr);
    EXPECT_TRUE(Save->Dialog()->isVisible());
    EXPECT_EQ(Save->Dialog()->windowModality(), Qt::WindowModal);
    EXPECT_EQ(Save->Dialog()->parentWidget(), &Window);
    EXPECT_EQ(WaitForEnd(Save, SaveLimit), TRenderEnding::Written);

    std::set<std::string> After = Before;
    After.insert(Case.Written);
    EXPECT_EQ(FolderListing(Out.Path), After);
    // The reference takes the saved file's extension, so --render writes the same format. Its 60
    // seconds match the one minute typed into the length dialog.
    const fs::path Expected = Reference.Path / (std::string("expected") + fs::path(Case.Written).extension().string());
    ASSERT_TRUE(ProgramRender(VELTIKAN_PROGRAM, Case.Seed, Expected, 60));
    EXPECT_TRUE(SameFileContents(Out.Path / Case.Written, Expected)) << "differs from --render's";
  }
}

TEST_F(SaveDialogsTest, AnExistingFileIsReplacedOnlyWhenTheUserSaysSo) {
  const fs::path Old = Out.Path / "old.flac";
  std::ofstream(Old) << "what was there";
  QString Question;

  // "Отмена" goes back to the file dialog, and Escape there ends it all.
  AnswerFileDialog(Out.Path, "old", 0, [&] { AnswerMessageBox(QMessageBox::No, &Question, CancelDialog); });
  // "No" in the replace question leads back to the file dialog, which CancelDialog then closes;
  // the whole save returns nothing and the old contents stay.
  EXPECT_EQ(SavePieceWithDialogs(&Window, 9), nullptr);
  EXPECT_EQ(Question, QString::fromUtf8("«%1» уже есть. Заменить?").arg(QString::fromStdString(Old.string())));
  EXPECT_EQ(FileText(Old), "what was there");

  // Typing the full name with its extension reaches the same existing file. "Yes" lets the save go
  // on to the length dialog, and the file is overwritten in place with no extra name left beside
  // it.
  AnswerFileDialog(Out.Path, "old.flac", 0,
                   [&] { AnswerMessageBox(QMessageBox::Yes, &Question, [] { AnswerLengthDialog(1); }); });
  TSaveProgress* Save = SavePieceWithDialogs(&Window, 9);
  ASSERT_NE(Save, nullptr);
  EXPECT_EQ(WaitForEnd(Save, SaveLimit), TRenderEnding::Written);
  ASSERT_TRUE(ProgramRender(VELTIKAN_PROGRAM, 9, Reference.Path / "expected.flac", 60));
  EXPECT_TRUE(SameFileContents(Old, Reference.Path / "expected.flac"));
  EXPECT_EQ(FolderListing(Out.Path), std::set<std::string>{"old.flac"});
}

TEST_F(SaveDialogsTest, CancelDuringTheSaveLeavesNothing_WhileTheRenderRunsLowered) {
  AnswerFileDialog(Out.Path, "long.flac", 0, [] { AnswerLengthDialog(0); });
  const auto Before = FolderListing(Out.Path);
  // Threads already at the lowered nice before the save are counted first, so the difference below
  // counts only the render's threads.
  const int Lowered = LoweredNice(), LoweredBefore = ThreadsAtNice(LoweredNice());
  TSaveProgress* Save = SavePieceWithDialogs(&Window, 42);
  ASSERT_NE(Save, nullptr);
  QProgressDialog* Dialog = Save->Dialog();
  // The event loop runs on: the dialog moves while the piece is written.
  ASSERT_TRUE(WaitUntilTrue([&] {
    // Waiting through qWait keeps the event loop running, which is what lets the progress dialog's
    // value move.
    QTest::qWait(20);
    return Dialog->value() > 0;
  })) << "no progress shown";
  EXPECT_EQ(QApplication::activeModalWidget(), Dialog);
  EXPECT_TRUE(Dialog->labelText().startsWith(QString::fromUtf8("Пьеса 42 сохраняется в «long.flac»\n")))
      << Dialog->labelText().toStdString();
  EXPECT_TRUE(Dialog->labelText().endsWith(QString::fromUtf8(" из 22:45"))) << Dialog->labelText().toStdString();
  EXPECT_EQ(ThreadsAtNice(Lowered) - LoweredBefore, BackgroundRenderThreads()) << "the render's threads at nice " << Lowered;
  // An unchanged listing in the middle of the whole-piece save shows that the file is not yet in
  // the folder under any name.
  EXPECT_EQ(FolderListing(Out.Path), Before) << "the file shows before it is complete";

  // For the picture, a bar that shows: a tenth of the piece, or what five more seconds give.
  const auto PictureBy = std::chrono::steady_clock::now() + 5s;
  while (Dialog->value() < 100 && std::chrono::steady_clock::now() < PictureBy) QTest::qWait(20);
  fs::create_directories(VELTIKAN_ARTIFACTS_DIR);
  EXPECT_TRUE(Dialog->grab().save(VELTIKAN_ARTIFACTS_DIR "/save-progress.png"));

  // Escape on the progress dialog is its Cancel; the render then ends as Stopped, and its partial
  // output must leave no trace.
  QTest::keyClick(Dialog, Qt::Key_Escape);
  EXPECT_FALSE(Dialog->isVisible()) << "Cancel closes the dialog at once";
  EXPECT_EQ(WaitForEnd(Save, SaveLimit), TRenderEnding::Stopped);
  EXPECT_EQ(FolderListing(Out.Path), Before);
  // Gives any message box time to open before checking that none did.
  QTest::qWait(50);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "a Cancel says nothing";
}

TEST_F(SaveDialogsTest, ClosingTheWindowDuringTheSaveStopsItAndLeavesNothing) {
  auto* Owner = new QWidget;  // a window of its own, closed and deleted as the program's is at its end
  Owner->show();
  AnswerFileDialog(Out.Path, "closed.wav", 1, [] { AnswerLengthDialog(0); });
  const auto Before = FolderListing(Out.Path);
  // Read before the window exists, so that after the window is deleted the count must be back to
  // exactly this value.
  const int Lowered = LoweredNice(), LoweredBefore = ThreadsAtNice(Lowered);
  TSaveProgress* Save = SavePieceWithDialogs(Owner, 8);
  ASSERT_NE(Save, nullptr);
  bool Ended = false;
  QObject::connect(Save, &TSaveProgress::Ended, [&Ended] { Ended = true; });
  ASSERT_TRUE(WaitUntilTrue([&] {
    QTest::qWait(20);
    return Save->Dialog()->value() > 0;
  }));
  // No wait follows the delete: the render's threads must already be gone by the time the delete
  // returns, or the thread count below would still include them.
  delete Owner;
  EXPECT_FALSE(Ended) << "a save ended by its window says nothing";
  EXPECT_EQ(ThreadsAtNice(Lowered), LoweredBefore) << "the render's thread outlived the window";
  EXPECT_EQ(FolderListing(Out.Path), Before);
}

TEST_F(SaveDialogsTest, AFolderThatCannotBeWrittenIsExplainedAndLeavesNothing) {
  TLockedFolder Locked(Out.Path);
  if (Locked.Error == 0) GTEST_SKIP() << "cannot make a folder unwritable here";
  const auto Before = FolderListing(Locked.Path);
  AnswerFileDialog(Locked.Path, "piece.flac", 0, [] { AnswerLengthDialog(1); });
  TSaveProgress* Save = SavePieceWithDialogs(&Window, 42);
  ASSERT_NE(Save, nullptr);
  EXPECT_EQ(WaitForEnd(Save, SaveLimit), TRenderEnding::Failed);
  auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
  ASSERT_NE(Box, nullptr) << "no box says why";
  // The expected reason comes from the probe's errno rather than a fixed one, since a read-only
  // mode and the immutable attribute fail with different errors.
  EXPECT_EQ(Box->text(), QString::fromUtf8("Не удалось сохранить «%1»: %2")
                             .arg(QString::fromStdString((Locked.Path / "piece.flac").string()),
                                  QString::fromUtf8(std::strerror(Locked.Error))));
  EXPECT_EQ(Box->icon(), QMessageBox::Critical);
  // Closes the error box, so that TearDown finds no dialog left open.
  QTest::keyClick(Box, Qt::Key_Return);
  EXPECT_EQ(FolderListing(Locked.Path), Before);
}

TEST(BackgroundRender, ItsThreadsRunLowered_AndAStopLeavesNoFile) {
  TTempFolder Out;
  TRenderRequest Request;
  Request.Seed = 5;
  Request.Path = (Out.Path / "piece.wav").string();
  Request.Frames = PieceCycleFrames;
  // Two threads, both started by the render, so the count of lowered threads must rise by exactly
  // 2.
  Request.Threads = 2;  // the render's own thread and one tick worker, which it starts
  const int Lowered = LoweredNice(), LoweredBefore = ThreadsAtNice(Lowered);
  TBackgroundRender Render(Request);
  ASSERT_TRUE(WaitUntilTrue([&] { return Render.FramesDone() > 0; }));
  EXPECT_EQ(ThreadsAtNice(Lowered) - LoweredBefore, 2);
  // Lowering applies only to the render's threads; the thread that created the render keeps its
  // nice value.
  EXPECT_EQ(getpriority(PRIO_PROCESS, 0), Lowered - BackgroundNiceIncrement) << "this thread stays as it was";
  EXPECT_FALSE(Render.Finished());
  Render.Stop();
  ASSERT_TRUE(WaitUntilTrue([&] { return Render.Finished(); }));
  EXPECT_EQ(Render.Outcome().Ending, TRenderEnding::Stopped);
  // Fewer frames than a whole cycle shows that the stop cut the render short rather than coming
  // after it had finished.
  EXPECT_LT(Render.FramesDone(), PieceCycleFrames);
  EXPECT_TRUE(fs::is_empty(Out.Path));
}

}  // namespace
