// The render hook that connects the sound service to a piece's engine: each buffer the device
// asks for is one Render(SoundTarget, 1024) of the piece. The window and the windowless player
// share it, with the program's piece.
#pragma once

#include <chrono>

// Closing, in the window and without one: after the render hook is cleared the sound plays on
// for this long before it is stopped, so that the buffers already queued (four of 1024 frames,
// 93 ms) play out and silence follows them. A device that plays nothing (lost, or its server
// hangs) is stopped sooner: see SoundPlayOut.
inline constexpr std::chrono::milliseconds CloseWait{500};

class TPiece;

// Installed as the sound service's render hook; runs on the device thread (the first buffers on
// the thread that starts the sound). The piece must be started up before the sound starts, and
// nothing else may touch it while the sound plays.
struct TPiecePlayer {
  explicit TPiecePlayer(TPiece& Piece) : Piece(&Piece) {}
  void RenderAudio();

  TPiece* Piece;
};
