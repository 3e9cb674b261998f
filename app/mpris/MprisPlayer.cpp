/*
 * Bridges the player to MPRIS's player interface. Property reads ask the player directly, and
 * button calls are passed on to it. The player's change signals become PropertiesChanged or
 * Seeked. SentStatus_ and SentMetadata_ hold what the bus was last told, so each handler signals
 * only a real difference. Art's Ready sends the metadata again once a piece's own picture exists.
 */
#include "app/mpris/MprisPlayer.h"

#include <QDBusMessage>

#include "app/mpris/MprisMetadata.h"
#include "app/mpris/MprisNames.h"
#include "app/mpris/PieceArtFiles.h"

TMprisPlayer::TMprisPlayer(QObject* Holder, TPlayerControl& Player, const QDBusConnection& Bus, TPieceArtFiles* Art,
                           const QString& IconUrl)
    : QDBusAbstractAdaptor(Holder), Player_(Player), Bus_(Bus), Art_(Art), IconUrl_(IconUrl) {
  // Seeded with the current values, so the first change is compared against what a reader could
  // already see.
  SentStatus_ = PlaybackStatus();
  SentMetadata_ = Metadata();
  connect(&Player_, &TPlayerControl::StatusChanged, this, &TMprisPlayer::OnStatusChanged);
  connect(&Player_, &TPlayerControl::PieceChanged, this, &TMprisPlayer::OnPieceChanged);
  if (Art_) connect(Art_, &TPieceArtFiles::Ready, this, &TMprisPlayer::OnArtReady);
}

QString TMprisPlayer::PlaybackStatus() const { return PlaybackStatusName(Player_.Status()); }

QVariantMap TMprisPlayer::Metadata() const {
  const std::optional<std::int32_t> Seed = Player_.Seed();
  // UrlFor may only start the drawing and return empty; the icon stands in until OnArtReady sends
  // the picture.
  const QString PieceUrl = Seed && Art_ ? Art_->UrlFor(*Seed) : QString();
  return PieceMetadata(Seed, Player_.CycleFrames(), PieceUrl.isEmpty() ? IconUrl_ : PieceUrl);
}

qlonglong TMprisPlayer::Position() const { return FramesToMicroseconds(Player_.PositionFrames()); }

void TMprisPlayer::Play() { Player_.Play(); }
void TMprisPlayer::Pause() { Player_.Pause(); }
void TMprisPlayer::PlayPause() { Player_.PlayPause(); }
void TMprisPlayer::Stop() { Player_.Stop(); }
void TMprisPlayer::Next() { Player_.Next(); }
void TMprisPlayer::Previous() {}
void TMprisPlayer::Seek(qlonglong) {}
void TMprisPlayer::SetPosition(const QDBusObjectPath&, qlonglong) {}
void TMprisPlayer::OpenUri(const QString&) {}

void TMprisPlayer::OnStatusChanged() {
  const QString Status = PlaybackStatus();
  if (Status == SentStatus_) return;
  SentStatus_ = Status;
  SendChanged({{QStringLiteral("PlaybackStatus"), Status}});
}

void TMprisPlayer::OnPieceChanged() {
  const QVariantMap Now = Metadata();
  // Unchanged metadata means the same number started over, so only the position jump is reported.
  if (Now == SentMetadata_) {
    emit Seeked(Position());
    return;
  }
  SentMetadata_ = Now;
  // A new track starts at 0 by MPRIS's rules: no Seeked.
  SendChanged({{QStringLiteral("Metadata"), Now}});
}

// The piece's own picture, drawn since its metadata went out with the icon.
void TMprisPlayer::OnArtReady(std::int32_t Seed) {
  // A picture finished after the piece moved on must not change the current piece's metadata.
  if (Player_.Seed() != Seed) return;
  const QVariantMap Now = Metadata();
  if (Now == SentMetadata_) return;
  SentMetadata_ = Now;
  SendChanged({{QStringLiteral("Metadata"), Now}});
}

void TMprisPlayer::SendChanged(const QVariantMap& Changed) {
  QDBusMessage Signal = QDBusMessage::createSignal(QString::fromLatin1(MediaControlsObjectPath),
                                                   QStringLiteral("org.freedesktop.DBus.Properties"),
                                                   QStringLiteral("PropertiesChanged"));
  // An empty invalidated list: every changed value is sent in full.
  Signal << QStringLiteral("org.mpris.MediaPlayer2.Player") << Changed << QStringList();
  Bus_.send(Signal);
}
