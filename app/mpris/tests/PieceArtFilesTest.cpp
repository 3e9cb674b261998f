// The folder of pictures on its own: each number drawn once, off the main thread; a folder that
// keeps the most recently used pictures; a picture that cannot be kept is not drawn again.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUrl>
#include <atomic>

#include "app/mpris/PieceArtFiles.h"

namespace {

QStringList Kept(const QString& Folder) {
  QStringList Names = QDir(Folder).entryList(QDir::Files);
  Names.sort();
  return Names;
}

TEST(PieceArtFiles, DrawnOnceOffTheMainThread_TheMostRecentlyUsedKept) {
  QTemporaryDir Cache;
  const QString Folder = Cache.filePath("pieces");
  std::atomic<int> Draws{0};
  std::atomic<bool> OnMainThread{false};
  QThread* const Main = QThread::currentThread();
  TPieceArtFiles Art(Folder, [&](std::int32_t Seed) {
    ++Draws;
    if (QThread::currentThread() == Main) OnMainThread = true;
    return QByteArray("picture ") + QByteArray::number(Seed);
  }, 3);
  QSignalSpy Ready(&Art, &TPieceArtFiles::Ready);
  const auto Show = [&](std::int32_t Seed) {
    if (Art.UrlFor(Seed).isEmpty()) {
      Art.UrlFor(Seed);  // asked again while drawn: no second drawing (counted below)
      EXPECT_TRUE(Ready.wait(5000));
      EXPECT_EQ(Ready.takeLast().at(0).toInt(), Seed);
    }
    return Art.UrlFor(Seed);
  };

  EXPECT_EQ(Show(1), QUrl::fromLocalFile(Folder + "/1.png").toString());
  QFile One(Folder + "/1.png");
  ASSERT_TRUE(One.open(QIODevice::ReadOnly));
  EXPECT_EQ(One.readAll(), "picture 1");
  // A second between uses: some filesystems keep file times in whole seconds.
  for (std::int32_t Seed : {2, 3, 1, 4}) {
    QTest::qWait(1100);
    Show(Seed);
  }
  EXPECT_EQ(Kept(Folder), QStringList({"1.png", "3.png", "4.png"})) << "2 was the least recently used";
  EXPECT_EQ(Draws, 4);
  EXPECT_FALSE(OnMainThread);
}

TEST(PieceArtFiles, APictureThatCannotBeKeptIsNotDrawnAgain) {
  QTemporaryDir Cache;
  QFile Blocker(Cache.filePath("pieces"));  // a file where the folder should be
  ASSERT_TRUE(Blocker.open(QIODevice::WriteOnly));
  std::atomic<int> Draws{0};
  TPieceArtFiles Art(Cache.filePath("pieces"), [&](std::int32_t) {
    ++Draws;
    return QByteArray("picture");
  });
  QSignalSpy Ready(&Art, &TPieceArtFiles::Ready);
  EXPECT_TRUE(Art.UrlFor(5).isEmpty());
  EXPECT_TRUE(QTest::qWaitFor([&] { return Draws == 1; }, 5000));
  QTest::qWait(100);
  EXPECT_TRUE(Art.UrlFor(5).isEmpty());
  QTest::qWait(100);
  EXPECT_EQ(Draws, 1);
  EXPECT_EQ(Ready.count(), 0);
}

}  // namespace
