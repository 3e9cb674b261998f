// What the media controls say of a piece, worked out without a bus.
#include <gtest/gtest.h>

#include <QDBusObjectPath>
#include <limits>

#include "app/mpris/MprisMetadata.h"

namespace {

// Every number needs a track id the bus accepts: an invalid object path is refused (Qt empties it).
TEST(MprisMetadata, EveryNumberHasAValidTrackId) {
  struct TCase {
    std::int32_t Seed;
    const char* Path;
  };
  const TCase Cases[] = {
      {0, "/org/veltikan/Veltikan/piece/0"},
      {42, "/org/veltikan/Veltikan/piece/42"},
      {-42, "/org/veltikan/Veltikan/piece/minus42"},
      {std::numeric_limits<std::int32_t>::max(), "/org/veltikan/Veltikan/piece/2147483647"},
      {std::numeric_limits<std::int32_t>::min(), "/org/veltikan/Veltikan/piece/minus2147483648"},
  };
  for (const TCase& Case : Cases) EXPECT_EQ(PieceTrackId(Case.Seed).path(), QString::fromLatin1(Case.Path));
}

TEST(MprisMetadata, FramesAreWholeMicroseconds) {
  struct TCase {
    std::int64_t Frames;
    std::int64_t Microseconds;
  };
  const TCase Cases[] = {
      {0, 0},
      {1, 22},             // 22.67 µs, rounded down
      {44099, 999977},     // just under a second
      {44100, 1000000},
      {1365 * 44100, 1365000000},  // the cycle, 22 min 45 s
      {44100 * 10000000000LL, 10000000000000000LL},  // 10^10 s: the product alone would overflow
  };
  for (const TCase& Case : Cases) EXPECT_EQ(FramesToMicroseconds(Case.Frames), Case.Microseconds) << Case.Frames;
}

TEST(MprisMetadata, StatusNames) {
  EXPECT_EQ(PlaybackStatusName(TPlayerControl::TStatus::Playing), QStringLiteral("Playing"));
  EXPECT_EQ(PlaybackStatusName(TPlayerControl::TStatus::Paused), QStringLiteral("Paused"));
  EXPECT_EQ(PlaybackStatusName(TPlayerControl::TStatus::Stopped), QStringLiteral("Stopped"));
}

TEST(MprisMetadata, APieceIsATrackWithTitleLengthAndPicture) {
  const QVariantMap Metadata = PieceMetadata(-7, 44100 * 2, QStringLiteral("file:///icon.png"));
  EXPECT_EQ(Metadata.size(), 4);
  EXPECT_EQ(Metadata.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path(),
            QStringLiteral("/org/veltikan/Veltikan/piece/minus7"));
  EXPECT_EQ(Metadata.value(QStringLiteral("xesam:title")).toString(), QStringLiteral("Пьеса -7"));
  const QVariant Length = Metadata.value(QStringLiteral("mpris:length"));
  EXPECT_EQ(Length.metaType(), QMetaType::fromType<qint64>());  // MPRIS wants a 64-bit integer
  EXPECT_EQ(Length.toLongLong(), 2000000);
  EXPECT_EQ(Metadata.value(QStringLiteral("mpris:artUrl")).toString(), QStringLiteral("file:///icon.png"));

  EXPECT_FALSE(PieceMetadata(5, 44100, QString()).contains(QStringLiteral("mpris:artUrl")));
  EXPECT_TRUE(PieceMetadata(std::nullopt, 44100, QStringLiteral("file:///icon.png")).isEmpty());
}

}  // namespace
