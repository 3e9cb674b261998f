#include "app/RenderAudio.h"

#include "app/StartUp.h"
#include "audio/SoundOut.h"

void TPiecePlayer::RenderAudio() { Synth->Render(SoundTarget, 1024); }
