// The render hook that connects the sound service to a piece's engine: each buffer the device
// asks for is one Render(SoundTarget, 1024) of the piece. The window and the windowless player
// share it, with the program's piece.
#pragma once

class TPiece;

// Installed as the sound service's render hook; runs on the device thread (the first buffers on
// the thread that starts the sound). The piece must be started up before the sound starts, and
// nothing else may touch it while the sound plays.
struct TPiecePlayer {
  explicit TPiecePlayer(TPiece& Piece) : Piece(&Piece) {}
  void RenderAudio();

  TPiece* Piece;
};
