// The render hook that connects the sound service to a piece's engine: each buffer the device
// asks for is one Render of a buffer's frames of the piece into SoundTarget. The window and the
// windowless player share it, with the program's piece.
#pragma once

#include <chrono>

#include "app/playback/SleepTimer.h"

// Closing, in the window and without one: after the render hook is cleared the sound plays on
// for this long before it is stopped, so that the buffers already queued (the sound service's
// four, about a tenth of a second) play out and silence follows them. A device that plays nothing (lost, or its server
// hangs) is stopped sooner: see SoundPlayOut.
inline constexpr std::chrono::milliseconds CloseWait{500};

class TPiece;

// Installed as the sound service's render hook; runs on the device thread (the first buffers on
// the thread that starts the sound). The piece must be started up before the sound starts, and
// nothing else may touch it while the sound plays. Once its sleep timer has run out it renders
// nothing more: the buffers stay silent until the sound stops.
struct TPiecePlayer {
  explicit TPiecePlayer(TPiece& Piece) : Piece(&Piece) {}
  void RenderAudio();

  TPiece* Piece;
  TSleepTimer SleepTimer;  // off unless set
};
