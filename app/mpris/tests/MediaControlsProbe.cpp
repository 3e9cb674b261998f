// media_controls_probe: publishes a stand-in player's media controls on the session bus of its
// environment and runs until they are asked to quit. For the media-controls tests, which need a
// second program on the bus (two players at once) or one started without a bus.
// Exit status: 0 quit through the bus, 3 nothing published, 4 nobody asked it to quit within 30 s.
#include <QCoreApplication>
#include <QTimer>

#include "app/mpris/Mpris.h"
#include "app/mpris/tests/FakePlayerControl.h"

int main(int argc, char** argv) {
  QCoreApplication Application(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("veltikan"));
  TFakePlayerControl Player;
  if (!PublishMediaControls(Player)) return 3;
  QObject::connect(&Player, &TFakePlayerControl::QuitRequested, &Application, &QCoreApplication::quit);
  QTimer::singleShot(30000, &Application, [] { QCoreApplication::exit(4); });
  return QCoreApplication::exec();
}
