// The lists of numbers in their files: what is written, two windows changing one file, files that
// are left alone, and kill -9 in the middle of a write.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <chrono>
#include <random>
#include <thread>

#include "app/lists/NumberList.h"
#include "app/lists/NumberListFile.h"

namespace {

using TNumbers = std::vector<std::int32_t>;

// The "(missing)" text makes a comparison with an absent file fail with readable output instead of
// an empty one.
QByteArray Contents(const QString& Path) {
  QFile File(Path);
  return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray("(missing)");
}

// ASSERT_TRUE in a void helper returns only from the helper; the test goes on after a failed open.
void Put(const QString& Path, const QByteArray& Bytes) {
  QFile File(Path);
  ASSERT_TRUE(File.open(QIODevice::WriteOnly));
  File.write(Bytes);
}

class NumberListTest : public ::testing::Test {
 protected:
  QTemporaryDir Folder;
  // The file sits in a subfolder that does not exist yet, so the first Change must create it
  // before locking.
  QString Path = Folder.filePath("lists/recent-numbers");  // its folder is made by the first write
  QStringList Reports;

  TNumberList List(std::size_t Limit = 10) {
    // Every list made here reports into Reports through this, so a fixture outlives the lists it
    // makes.
    return TNumberList(Path, Limit, [this](const QString& Text) { Reports << Text; });
  }
};

TEST_F(NumberListTest, NewestFirstEachOnceUpToTheLimit_AsTheFileSaysIt) {
  TNumberList Recent = List(3);
  // With a limit of 3: 5 gives {5}; -7 gives {-7, 5}; the maximum gives {max, -7, 5}; -7 again
  // moves to the front; 0 gives {0, -7, max, 5}, cut to {0, -7, max}.
  for (std::int32_t Number : {5, -7, 2147483647, -7, 0}) Recent.PutFirst(Number);
  EXPECT_EQ(Recent.Numbers(), (TNumbers{0, -7, 2147483647}));
  EXPECT_EQ(Contents(Path), "veltikan-numbers 1\n0\n-7\n2147483647\n");
  Recent.Remove(-7);
  Recent.Remove(12);  // not there
  EXPECT_EQ(Contents(Path), "veltikan-numbers 1\n0\n2147483647\n");
  EXPECT_EQ(List(3).Numbers(), (TNumbers{0, 2147483647})) << "read again, as at the next start";
  EXPECT_TRUE(Reports.isEmpty()) << Reports.join('\n').toStdString();
  EXPECT_TRUE(List().Contains(0));
}

TEST_F(NumberListTest, TwoWindowsDoNotLoseEachOthersNumbers) {
  TNumberList First = List(), Second = List();
  First.PutFirst(1);
  // Second rereads the file under the lock and finds 1, so the file becomes {2, 1}; First then
  // rereads that and puts 3 before it.
  Second.PutFirst(2);  // without having seen First's 1
  First.PutFirst(3);
  EXPECT_EQ(First.Numbers(), (TNumbers{3, 2, 1}));
  Second.Remove(1);
  EXPECT_EQ(Second.Numbers(), (TNumbers{3, 2}));
  EXPECT_EQ(First.Numbers(), (TNumbers{3, 2, 1})) << "until it reloads";
  First.Reload();
  EXPECT_EQ(First.Numbers(), (TNumbers{3, 2}));
}

TEST_F(NumberListTest, AFileThatCannotBeUsedIsLeftAloneAndSaidOnce_TheListWorksForTheRun) {
  const struct {
    const char* Name;
    QByteArray Bytes;  // the file's contents, or a folder in its place when null
    const char* Said;
  } Cases[] = {
      {"another kind of file", "hello\n", "is not a list of numbers"},
      {"a newer version", "veltikan-numbers 2\n5\n", "was written by a newer version"},
      {"a line that is no number", "veltikan-numbers 1\n5\nfive\n", "has a line 3 that is not a number"},
      {"a number beyond 32 bits", "veltikan-numbers 1\n2147483648\n", "has a line 2 that is not a number"},
      {"a folder in its place", QByteArray(), "cannot read"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    // Each case starts from nothing at Path: rmpath removes a folder left by the last case and any
    // empty parents, hence lists is made again.
    QFile::remove(Path);
    QDir().rmpath(Path);
    QDir().mkpath(Folder.filePath("lists"));
    if (Case.Bytes.isNull()) ASSERT_TRUE(QDir().mkpath(Path));
    else Put(Path, Case.Bytes);
    Reports.clear();

    TNumberList Recent = List();
    EXPECT_TRUE(Recent.Numbers().empty());
    EXPECT_TRUE(Recent.Problem().contains(Case.Said)) << Recent.Problem().toStdString();
    // Reading the file fails under the lock, so each change is applied in memory only, and Reload
    // keeps those numbers because it finds a problem again.
    Recent.PutFirst(8);
    Recent.PutFirst(9);
    Recent.Reload();
    Recent.PutFirst(10);
    EXPECT_EQ(Recent.Numbers(), (TNumbers{10, 9, 8})) << "the run keeps its numbers";
    // A silent report here keeps this second reader out of Reports.
    EXPECT_TRUE(TNumberList(Path, 10, [](const QString&) {}).Numbers().empty()) << "but nothing of them is kept";
    // The problem is set again at construction, at each PutFirst and at Reload, yet Reported_ lets
    // it be said only once.
    ASSERT_EQ(Reports.size(), 1) << Reports.join('\n').toStdString();
    EXPECT_TRUE(Reports[0].contains(Path));
    if (!Case.Bytes.isNull()) EXPECT_EQ(Contents(Path), Case.Bytes);
    else EXPECT_TRUE(QFileInfo(Path).isDir());
  }
}

TEST_F(NumberListTest, AnEmptyFileIsAnEmptyList_AndAMissingOneToo) {
  EXPECT_TRUE(List().Numbers().empty());
  QDir().mkpath(Folder.filePath("lists"));
  Put(Path, "");
  TNumberList Recent = List();
  EXPECT_TRUE(Recent.Numbers().empty());
  EXPECT_TRUE(Recent.Problem().isEmpty());
  Recent.PutFirst(4);
  EXPECT_EQ(Contents(Path), "veltikan-numbers 1\n4\n");
}

TEST_F(NumberListTest, AFolderThatCannotBeMadeIsSaidOnceAndTheRunKeepsItsNumbers) {
  // A plain file named lists makes mkpath fail and the lock's open of it as a folder fail, so each
  // change is kept for the run and the one report is the lock message naming that folder.
  Put(Folder.filePath("lists"), "a file where the folder should be");
  TNumberList Recent = List();
  Recent.PutFirst(1);
  Recent.PutFirst(2);
  EXPECT_EQ(Recent.Numbers(), (TNumbers{2, 1}));
  ASSERT_EQ(Reports.size(), 1);
  EXPECT_TRUE(Reports[0].contains(Folder.filePath("lists"))) << Reports[0].toStdString();
}

// A writer killed at random moments, a few hundred times: the file is always the old list or
// the new one, never a part of one. The lock a killed writer held goes with it, and what it left
// beside the file goes at the next write.
TEST_F(NumberListTest, KillNineDuringWritesNeverLeavesABrokenFile) {
  {
    // Seeded before any fork, so every round begins from a file of 300 numbers.
    TNumberList Seeded = List(1000);
    for (std::int32_t Number = 0; Number < 300; ++Number) Seeded.PutFirst(Number);  // a file of a few pages' worth
  }
  std::mt19937 Random(1);
  for (int Round = 0; Round < 200; ++Round) {
    const pid_t Writer = ::fork();
    ASSERT_GE(Writer, 0);
    // The child loops until it is killed, so it never returns into the test framework.
    if (Writer == 0) {
      TNumberList Mine(Path, 1000);
      for (std::int32_t Number = 0;; ++Number) {
        Mine.PutFirst(Number % 400);
        if (Number % 3 == 0) Mine.Remove((Number + 7) % 400);
      }
    }
    // A fixed seed gives the same kill times on each run, from 0 to 4 ms after the fork.
    std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 4000)(Random)));
    ::kill(Writer, SIGKILL);
    ::waitpid(Writer, nullptr, 0);
    // The parent reads without the lock; a published staged file means it always sees one whole
    // list.
    const TNumberListRead Read = ReadNumberList(Path);
    ASSERT_TRUE(Read.Problem.isEmpty()) << "round " << Round << ": " << Read.Problem.toStdString();
    ASSERT_GE(Read.Numbers.size(), 250u) << "round " << Round;
  }
  TNumberList After = List(1000);
  After.PutFirst(-1);
  EXPECT_EQ(After.Numbers().front(), -1);
  // Hidden entries are listed too, so a staged file a killed writer left would show; After's
  // PutFirst removed any such file before writing.
  EXPECT_EQ(QDir(Folder.filePath("lists")).entryList(QDir::Files | QDir::Hidden), QStringList{"recent-numbers"})
      << "a new file a killed writer left under a hidden name is gone after the next write";
  EXPECT_TRUE(Reports.isEmpty()) << Reports.join('\n').toStdString();
}

}  // namespace
