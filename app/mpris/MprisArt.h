// The picture the desktop's media controls show beside the piece: the program's icon, as a file
// (MPRIS passes pictures as URLs, and a panel in another process reads the file itself).
#pragma once

#include <QString>

// A file:// URL of the 256 px icon, or empty when there is none to give.
// Installed, the program finds the icon the package put beside it
// (ExecutableDir/../share/icons/hicolor/256x256/apps/<desktop entry id>.png): the file the menu
// shows, nothing written. Anywhere else (the build tree, a copied binary) it writes the icon it
// carries in itself into CacheDir once (again only when that copy differs) and points there: the
// same picture wherever the program runs, without knowing where its sources were.
QString MediaArtUrl(const QString& ExecutableDir, const QString& CacheDir);
