// The render hook that connects the sound service to the engine: each buffer the device asks for
// is one Render(SoundTarget, 1024) of the piece. The window and the windowless player share it.
#pragma once

#include <chrono>

// Closing, in the window and without one: after the render hook is cleared the sound plays on
// for this long before it is stopped, so that the buffers already queued (four of 1024 frames,
// 93 ms) play out and silence follows them.
inline constexpr std::chrono::milliseconds CloseWait{500};

// Installed as the sound service's render hook; runs on the device thread (the first buffers on
// the thread that starts the sound). Needs the start-up to have run.
struct TPiecePlayer {
  void RenderAudio();
};
