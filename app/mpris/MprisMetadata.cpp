#include "app/mpris/MprisMetadata.h"

#include <QCoreApplication>

#include "app/piece/PieceNames.h"
#include "runtime/StreamFormat.h"

namespace {

constexpr std::int64_t FramesPerSecond = TStreamFormat::SampleRate;

}  // namespace

QDBusObjectPath PieceTrackId(std::int32_t Seed) {
  // Widened first: the magnitude of the most negative 32-bit number does not fit in 32 bits.
  const std::int64_t Wide = Seed;
  const QString Number = Wide < 0 ? QStringLiteral("minus%1").arg(-Wide) : QString::number(Wide);
  return QDBusObjectPath(QStringLiteral("/org/veltikan/Veltikan/piece/") + Number);
}

std::int64_t FramesToMicroseconds(std::int64_t Frames) {
  // Whole seconds and the rest apart, so that the product never overflows.
  return Frames / FramesPerSecond * 1000000 + Frames % FramesPerSecond * 1000000 / FramesPerSecond;
}

QString PlaybackStatusName(TPlayerControl::TStatus Status) {
  switch (Status) {
    case TPlayerControl::TStatus::Playing: return QStringLiteral("Playing");
    case TPlayerControl::TStatus::Paused: return QStringLiteral("Paused");
    case TPlayerControl::TStatus::Stopped: break;
  }
  return QStringLiteral("Stopped");
}

QVariantMap PieceMetadata(std::optional<std::int32_t> Seed, std::int64_t CycleFrames, const QString& ArtUrl) {
  QVariantMap Metadata;
  if (!Seed) return Metadata;
  Metadata.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(PieceTrackId(*Seed)));
  // In the language the window speaks, where it has installed one.
  const QString Title = QCoreApplication::translate(TextsContext, PieceTitleFormat).arg(*Seed);
  Metadata.insert(QStringLiteral("xesam:title"), Title);
  Metadata.insert(QStringLiteral("mpris:length"), QVariant::fromValue<qint64>(FramesToMicroseconds(CycleFrames)));
  if (!ArtUrl.isEmpty()) Metadata.insert(QStringLiteral("mpris:artUrl"), ArtUrl);
  return Metadata;
}
