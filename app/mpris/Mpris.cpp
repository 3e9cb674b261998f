#include "app/mpris/Mpris.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QStandardPaths>

#include "app/mpris/MprisArt.h"
#include "app/mpris/MprisPlayer.h"
#include "app/mpris/MprisRoot.h"

bool PublishMediaControls(TPlayerControl& Player, TPieceArtFiles::TDraw DrawPicture) {
  QDBusConnection Bus = QDBusConnection::sessionBus();
  if (!Bus.isConnected()) return false;

  // The registered object goes with the player: the bus forgets it when the player is destroyed.
  auto* Holder = new QObject(&Player);
  new TMprisRoot(Holder, Player);
  const QString Cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
  auto* Art = DrawPicture && !Cache.isEmpty()
                  ? new TPieceArtFiles(Cache + QStringLiteral("/pieces"), std::move(DrawPicture),
                                       TPieceArtFiles::DefaultLimit, Holder)
                  : nullptr;
  new TMprisPlayer(Holder, Player, Bus, Art, MediaArtUrl(QCoreApplication::applicationDirPath(), Cache));
  const QString Path = QString::fromLatin1(MediaControlsObjectPath);
  if (!Bus.registerObject(Path, Holder, QDBusConnection::ExportAdaptors)) {
    delete Holder;
    return false;
  }
  // The object is there before the name: whoever sees the name appear finds it at once.
  const QString Name = QString::fromLatin1(MediaControlsBusName);
  const QString Instance = Name + QStringLiteral(".instance%1").arg(QCoreApplication::applicationPid());
  const QString Owned = Bus.registerService(Name) ? Name : Bus.registerService(Instance) ? Instance : QString();
  if (Owned.isEmpty()) {
    Bus.unregisterObject(Path);
    delete Holder;
    return false;
  }
  // The name goes with the player too, so that the desktop stops showing a player that is gone.
  QObject::connect(Holder, &QObject::destroyed, [Bus, Owned]() mutable { Bus.unregisterService(Owned); });
  return true;
}
