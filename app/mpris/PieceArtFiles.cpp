#include "app/mpris/PieceArtFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

TPieceArtFiles::TPieceArtFiles(QString Folder, TDraw Draw, int Limit, QObject* Parent)
    : QObject(Parent), Folder_(std::move(Folder)), Draw_(std::move(Draw)), Limit_(Limit) {
  Pool_.setMaxThreadCount(1);  // one picture at a time: a burst of numbers draws one by one
}

TPieceArtFiles::~TPieceArtFiles() { Pool_.waitForDone(); }

QString TPieceArtFiles::PathFor(std::int32_t Seed) const { return Folder_ + QStringLiteral("/%1.png").arg(Seed); }

QString TPieceArtFiles::UrlFor(std::int32_t Seed) {
  const QString Path = PathFor(Seed);
  QFile File(Path);
  if (File.exists()) {
    // Used again: the newest as the folder counts, so that a favourite stays.
    if (File.open(QIODevice::ReadWrite)) File.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime);
    return QUrl::fromLocalFile(Path).toString();
  }
  if (Drawing_.contains(Seed) || Failed_.contains(Seed) || Folder_.isEmpty()) return {};
  Drawing_.insert(Seed);
  Pool_.start([this, Seed, Path] {
    const QByteArray Png = Draw_(Seed);
    bool Written = false;
    if (!Png.isEmpty() && QDir().mkpath(Folder_)) {
      QSaveFile File(Path);
      Written = File.open(QIODevice::WriteOnly) && File.write(Png) == Png.size() && File.commit();
    }
    // The destructor waits for this task, so the object is alive here; a call still queued when it
    // is destroyed is dropped with it.
    QMetaObject::invokeMethod(this, [this, Seed, Written] { Drawn(Seed, Written); }, Qt::QueuedConnection);
  });
  return {};
}

void TPieceArtFiles::Drawn(std::int32_t Seed, bool Written) {
  Drawing_.remove(Seed);
  if (!Written) {
    Failed_.insert(Seed);
    return;
  }
  RemoveOldest();
  emit Ready(Seed);
}

void TPieceArtFiles::RemoveOldest() {
  const QFileInfoList Files =
      QDir(Folder_).entryInfoList({QStringLiteral("*.png")}, QDir::Files, QDir::Time);  // newest first
  for (qsizetype Index = Limit_; Index < Files.size(); ++Index) QFile::remove(Files[Index].absoluteFilePath());
}
