/*
 * Renders one 1024-frame buffer of the held piece into SoundTarget.
 */
#include "app/RenderAudio.h"

#include "app/Piece.h"
#include "audio/SoundOut.h"

void TPiecePlayer::RenderAudio() { Piece->Synth->Render(SoundTarget, 1024); }
