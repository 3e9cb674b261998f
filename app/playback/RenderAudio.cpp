/*
 * For each buffer, takes any sleep-timer request; unless the timer holds, renders the piece into
 * SoundTarget and lets the timer scale it.
 */
#include "app/playback/RenderAudio.h"

#include "app/piece/Piece.h"
#include "audio/SoundOut.h"
#include "runtime/StreamFormat.h"

void TPiecePlayer::RenderAudio() {
  SleepTimer.TakeRequest();
  if (SleepTimer.Holding()) return;
  Piece->Synth->Render(SoundTarget, TStreamFormat::BufferFrames);
  SleepTimer.Heard(SoundTarget);
}
