// The desktop's media controls: publishes the player on the session bus as an MPRIS 2 media
// player (what panels, lock screens and media keys talk to). Main thread only.
#pragma once

#include "app/mpris/MprisNames.h"
#include "app/mpris/PieceArtFiles.h"

class TPlayerControl;

// Puts Player on the session bus for as long as Player lives. Without a session bus (or when no
// name can be had) nothing is published and nothing is said; returns whether it was published.
// DrawPicture gives each number's picture (PNG), kept in the user's cache folder
// ($XDG_CACHE_HOME/veltikan/pieces/); without it every piece shows the program's icon.
bool PublishMediaControls(TPlayerControl& Player, TPieceArtFiles::TDraw DrawPicture = {});
