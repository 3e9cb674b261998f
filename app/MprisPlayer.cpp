/*
 * Publishes a TPlayerControl as the MPRIS Player interface on D-Bus. The property getters read the
 * player at the moment they are called, and Play, Pause, PlayPause, Stop and Next forward to it,
 * while Previous, Seek, SetPosition and OpenUri do nothing. Player changes reach the bus as
 * PropertiesChanged signals, sent only when the status text or the metadata map differs from the
 * last one sent.
 */
#include "app/MprisPlayer.h"

#include <QDBusMessage>

#include "app/Mpris.h"
#include "app/MprisMetadata.h"

TMprisPlayer::TMprisPlayer(QObject* Holder, TPlayerControl& Player, const QDBusConnection& Bus, const QString& ArtUrl)
    : QDBusAbstractAdaptor(Holder), Player_(Player), Bus_(Bus), ArtUrl_(ArtUrl) {
  // These are primed with the state at publication, so the first signal reports only a real change
  // since then.
  SentStatus_ = PlaybackStatus();
  SentMetadata_ = Metadata();
  connect(&Player_, &TPlayerControl::StatusChanged, this, &TMprisPlayer::OnStatusChanged);
  connect(&Player_, &TPlayerControl::PieceChanged, this, &TMprisPlayer::OnPieceChanged);
}

QString TMprisPlayer::PlaybackStatus() const { return PlaybackStatusName(Player_.Status()); }

QVariantMap TMprisPlayer::Metadata() const { return PieceMetadata(Player_.Seed(), Player_.CycleFrames(), ArtUrl_); }

// MPRIS measures position in microseconds, converted here from the player's frame count.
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
  // When PieceChanged arrives with unchanged metadata, listeners learn the new position through
  // Seeked rather than through a property change.
  if (Now == SentMetadata_) {
    emit Seeked(Position());
    return;
  }
  SentMetadata_ = Now;
  // A new track starts at 0 by MPRIS's rules: no Seeked.
  SendChanged({{QStringLiteral("Metadata"), Now}});
}

void TMprisPlayer::SendChanged(const QVariantMap& Changed) {
  // The signal is built by hand on the standard Properties interface. Its arguments are the
  // interface name, the changed properties with their values, and an empty list of invalidated
  // ones.
  QDBusMessage Signal = QDBusMessage::createSignal(QString::fromLatin1(MediaControlsObjectPath),
                                                   QStringLiteral("org.freedesktop.DBus.Properties"),
                                                   QStringLiteral("PropertiesChanged"));
  Signal << QStringLiteral("org.mpris.MediaPlayer2.Player") << Changed << QStringList();
  Bus_.send(Signal);
}
