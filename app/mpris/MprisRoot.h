// The media player as a whole, as MPRIS's root interface (org.mpris.MediaPlayer2) shows it on the
// session bus: its name, its desktop entry, and Raise and Quit. Main thread only.
#pragma once

#include <QDBusAbstractAdaptor>
#include <QStringList>

#include "app/mpris/PlayerControl.h"

class TMprisRoot : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
  Q_PROPERTY(bool CanQuit READ CanQuit)
  Q_PROPERTY(bool CanRaise READ CanRaise)
  Q_PROPERTY(bool HasTrackList READ HasTrackList)
  Q_PROPERTY(QString Identity READ Identity)
  Q_PROPERTY(QString DesktopEntry READ DesktopEntry)
  Q_PROPERTY(QStringList SupportedUriSchemes READ SupportedUriSchemes)
  Q_PROPERTY(QStringList SupportedMimeTypes READ SupportedMimeTypes)

 public:
  // Published with Holder (the object registered on the bus), for as long as Holder lives.
  TMprisRoot(QObject* Holder, TPlayerControl& Player);

  bool CanQuit() const { return true; }
  bool CanRaise() const { return true; }
  bool HasTrackList() const { return false; }
  QString Identity() const;
  QString DesktopEntry() const;  // the desktop entry's file name without ".desktop"
  // The player opens no files or addresses: it only ever plays the piece of a number.
  QStringList SupportedUriSchemes() const { return {}; }
  QStringList SupportedMimeTypes() const { return {}; }

 public slots:
  void Raise();
  void Quit();

 private:
  TPlayerControl& Player_;
};
