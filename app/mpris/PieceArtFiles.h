// Each piece's picture as a file, for the desktop's media controls: MPRIS passes pictures as
// URLs, and a panel in another process reads the file itself. The files live in a cache folder
// of their own, one per number (NUMBER.png), each written once, into a new file that takes its
// name only when complete; the folder keeps the most recently used Limit of them and removes the
// others, oldest first.
//
// A picture is drawn on a thread of its own, never on the window's (drawing and encoding take
// tens of milliseconds): UrlFor says there is none yet, starts the drawing, and Ready follows on
// the main thread once the file is there.
#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QThreadPool>
#include <cstdint>
#include <functional>

class TPieceArtFiles : public QObject {
  Q_OBJECT

 public:
  // The picture of a number as a PNG file's bytes; called on the drawing thread.
  using TDraw = std::function<QByteArray(std::int32_t Seed)>;
  static constexpr int DefaultLimit = 200;

  TPieceArtFiles(QString Folder, TDraw Draw, int Limit = DefaultLimit, QObject* Parent = nullptr);
  ~TPieceArtFiles() override;  // waits for a drawing under way

  // A file:// URL of Seed's picture once its file is there; else empty, and the drawing starts
  // (once) unless the folder cannot hold it.
  QString UrlFor(std::int32_t Seed);

 signals:
  void Ready(std::int32_t Seed);

 private:
  QString PathFor(std::int32_t Seed) const;
  void Drawn(std::int32_t Seed, bool Written);
  void RemoveOldest();

  QString Folder_;
  TDraw Draw_;
  int Limit_;
  QSet<std::int32_t> Drawing_;  // main thread's
  QSet<std::int32_t> Failed_;   // not tried again in this run
  QThreadPool Pool_;
};
