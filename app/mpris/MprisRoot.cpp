#include "app/mpris/MprisRoot.h"

#include "app/piece/PieceNames.h"

TMprisRoot::TMprisRoot(QObject* Holder, TPlayerControl& Player) : QDBusAbstractAdaptor(Holder), Player_(Player) {}

QString TMprisRoot::Identity() const { return QString::fromUtf8(ProgramName); }

QString TMprisRoot::DesktopEntry() const { return QStringLiteral(VELTIKAN_APP_ID); }

void TMprisRoot::Raise() { Player_.Raise(); }

// Closing waits for the queued sound to play out (half a second): the caller's reply goes out
// first, and the window closes from the event loop.
void TMprisRoot::Quit() { QMetaObject::invokeMethod(&Player_, &TPlayerControl::Quit, Qt::QueuedConnection); }
