// The render hook that connects the sound service to the engine: each buffer the device asks for
// is one Render(SoundTarget, 1024) of the piece. The window and the windowless player share it.
#pragma once

// Installed as the sound service's render hook; runs on the device thread (the first buffers on
// the thread that starts the sound). Needs the start-up to have run.
struct TPiecePlayer {
  void RenderAudio();
};
