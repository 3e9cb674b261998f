// Where the media controls find the picture they show: the installed icon, else a copy of the
// one the program carries, in the cache folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include "app/mpris/MprisArt.h"

namespace {

const QString IconFile = QStringLiteral("org.veltikan.Veltikan.png");

QByteArray ReadAll(const QString& Path) {
  QFile File(Path);
  return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
}

bool WriteAll(const QString& Path, const QByteArray& Bytes) {
  QFile File(Path);
  return File.open(QIODevice::WriteOnly) && File.write(Bytes) == Bytes.size();
}

QByteArray CarriedIcon() { return ReadAll(QStringLiteral(":/icons/256x256/") + IconFile); }

TEST(MprisArt, InstalledTheIconBesideTheProgramIsUsedAndNothingIsWritten) {
  QTemporaryDir Prefix, Cache;
  const QString Icons = Prefix.path() + QStringLiteral("/share/icons/hicolor/256x256/apps");
  ASSERT_TRUE(QDir().mkpath(Icons));
  ASSERT_TRUE(QDir().mkpath(Prefix.path() + QStringLiteral("/bin")));
  ASSERT_TRUE(WriteAll(Icons + QStringLiteral("/") + IconFile, "installed"));
  EXPECT_EQ(MediaArtUrl(Prefix.path() + QStringLiteral("/bin"), Cache.path()),
            QUrl::fromLocalFile(Icons + QStringLiteral("/") + IconFile).toString());
  EXPECT_TRUE(QDir(Cache.path()).isEmpty());
}

TEST(MprisArt, ElsewhereTheCarriedIconIsCopiedIntoTheCache) {
  QTemporaryDir Build, Cache;
  ASSERT_FALSE(CarriedIcon().isEmpty());
  const QString Folder = Cache.path() + QStringLiteral("/veltikan");  // not there yet
  const QString Copy = Folder + QStringLiteral("/") + IconFile;
  EXPECT_EQ(MediaArtUrl(Build.path(), Folder), QUrl::fromLocalFile(Copy).toString());
  EXPECT_EQ(ReadAll(Copy), CarriedIcon());

  // A copy that differs (an older program's icon, a half-written file) is replaced.
  ASSERT_TRUE(WriteAll(Copy, "stale"));
  EXPECT_EQ(MediaArtUrl(Build.path(), Folder), QUrl::fromLocalFile(Copy).toString());
  EXPECT_EQ(ReadAll(Copy), CarriedIcon());
}

TEST(MprisArt, NoPictureWhenTheCacheCannotHoldOne) {
  QTemporaryDir Build, Cache;
  const QString NotAFolder = Cache.path() + QStringLiteral("/file");
  ASSERT_TRUE(WriteAll(NotAFolder, "x"));
  EXPECT_EQ(MediaArtUrl(Build.path(), NotAFolder + QStringLiteral("/veltikan")), QString());
  EXPECT_EQ(MediaArtUrl(Build.path(), QString()), QString());
}

}  // namespace
