// The player, as MPRIS's player interface (org.mpris.MediaPlayer2.Player) shows it on the
// session bus: what plays, how far it has got, and the buttons of a panel or lock screen.
// The bus learns of a change of status or piece from a PropertiesChanged signal, which this
// adaptor sends itself (Qt's adaptors do not). Main thread only.
#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QVariantMap>

#include "app/mpris/PlayerControl.h"

class TPieceArtFiles;

class TMprisPlayer : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
  Q_PROPERTY(QString PlaybackStatus READ PlaybackStatus)
  Q_PROPERTY(QVariantMap Metadata READ Metadata)
  Q_PROPERTY(qlonglong Position READ Position)
  // The piece has one speed and one loudness; setting either is accepted and changes nothing.
  Q_PROPERTY(double Rate READ Rate WRITE SetRate)
  Q_PROPERTY(double MinimumRate READ Rate)
  Q_PROPERTY(double MaximumRate READ Rate)
  Q_PROPERTY(double Volume READ Volume WRITE SetVolume)
  Q_PROPERTY(bool CanGoNext READ CanGoNext)
  Q_PROPERTY(bool CanGoPrevious READ CanGoPrevious)
  Q_PROPERTY(bool CanPlay READ CanPlay)
  Q_PROPERTY(bool CanPause READ CanPause)
  Q_PROPERTY(bool CanSeek READ CanSeek)
  Q_PROPERTY(bool CanControl READ CanControl)

 public:
  // Published with Holder (the object registered on Bus), for as long as Holder lives. Each piece
  // is shown with its own picture from Art (may be null) once drawn, with IconUrl until then
  // (may be empty).
  TMprisPlayer(QObject* Holder, TPlayerControl& Player, const QDBusConnection& Bus, TPieceArtFiles* Art,
               const QString& IconUrl);

  QString PlaybackStatus() const;
  QVariantMap Metadata() const;
  qlonglong Position() const;  // microseconds into the piece
  double Rate() const { return 1.0; }
  void SetRate(double) {}
  double Volume() const { return 1.0; }
  void SetVolume(double) {}
  bool CanGoNext() const { return true; }  // another piece, for a random number
  bool CanGoPrevious() const { return false; }
  bool CanPlay() const { return true; }
  bool CanPause() const { return true; }
  bool CanSeek() const { return false; }
  bool CanControl() const { return true; }

 public slots:
  void Play();
  void Pause();
  void PlayPause();
  void Stop();
  void Next();
  // Nothing to go back to, no seeking, nothing to open: accepted and ignored, as MPRIS asks of a
  // player whose CanGoPrevious and CanSeek are false.
  void Previous();
  void Seek(qlonglong Offset);
  void SetPosition(const QDBusObjectPath& TrackId, qlonglong Position);
  void OpenUri(const QString& Uri);

 signals:
  // The same piece started over: the position jumped back, which clients do not expect of a
  // piece that goes on playing (microseconds).
  void Seeked(qlonglong Position);

 private:
  void OnStatusChanged();
  void OnPieceChanged();
  void OnArtReady(std::int32_t Seed);
  // PropertiesChanged for this interface, with the properties' new values.
  void SendChanged(const QVariantMap& Changed);

  TPlayerControl& Player_;
  QDBusConnection Bus_;
  TPieceArtFiles* Art_;
  QString IconUrl_;
  // What the bus was last told, so that a signal goes out only for a real change.
  QString SentStatus_;
  QVariantMap SentMetadata_;
};
