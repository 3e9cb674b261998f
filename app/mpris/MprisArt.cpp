#include "app/mpris/MprisArt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

namespace {

const QString IconName = QStringLiteral(VELTIKAN_APP_ID ".png");
const QString CarriedIcon = QStringLiteral(":/icons/256x256/" VELTIKAN_APP_ID ".png");

QString UrlOf(const QString& Path) {
  return QUrl::fromLocalFile(QDir::cleanPath(QFileInfo(Path).absoluteFilePath())).toString();
}

// The carried icon's bytes in CacheDir; false when they cannot be put there. Written to a new
// file that replaces the old one in one step, so that a panel never reads half of it.
bool CopyCarriedIcon(const QString& Path) {
  QFile Carried(CarriedIcon);
  if (!Carried.open(QIODevice::ReadOnly)) return false;
  const QByteArray Bytes = Carried.readAll();
  QFile Existing(Path);
  if (Existing.open(QIODevice::ReadOnly) && Existing.readAll() == Bytes) return true;
  if (!QDir().mkpath(QFileInfo(Path).absolutePath())) return false;
  QSaveFile Copy(Path);
  return Copy.open(QIODevice::WriteOnly) && Copy.write(Bytes) == Bytes.size() && Copy.commit();
}

}  // namespace

QString MediaArtUrl(const QString& ExecutableDir, const QString& CacheDir) {
  const QString Installed = ExecutableDir + QStringLiteral("/../share/icons/hicolor/256x256/apps/") + IconName;
  if (QFileInfo(Installed).isFile()) return UrlOf(Installed);
  if (CacheDir.isEmpty()) return {};
  const QString Copy = CacheDir + QStringLiteral("/") + IconName;
  return CopyCarriedIcon(Copy) ? UrlOf(Copy) : QString();
}
