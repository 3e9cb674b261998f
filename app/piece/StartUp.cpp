#include "app/piece/StartUp.h"

#include "app/piece/Composer.h"
#include "app/piece/PieceStream.h"

TPiece ProgramPiece(ProgramRandom);
std::unique_ptr<TAnalogMultiVoiceEngine>& Synth = ProgramPiece.Synth;
std::unique_ptr<TEasySequencer>& Sequencer = ProgramPiece.Sequencer;
std::int32_t& TrackBase = ProgramPiece.TrackBase;

void GiveShippedPatch(TVoice& Voice) {
  Voice.Osc1Step = 20000;
  Voice.Volume = 0.1f;
  Voice.Pan = 0.5f;
  Voice.Resonance = 0.0f;
  Voice.Drive = 0.0f;
  Voice.Tone = 0.08f;
  Voice.Osc2Step = 20;    // about 0.053 Hz: cutoff sweep of about 19 s
  Voice.Osc3Step = 1688;  // about 4.44 Hz, but at depth 0 it has no effect
  Voice.PwmAttack = 1.0f;
  Voice.PwmDecay = 1.0f;
  Voice.PwmSustain = 0.1f;
  Voice.PwmRelease = 0.0f;  // pulse width and cutoff keep their level after note-off
  Voice.PwmOsc2Depth = 0.0f;
  Voice.PwmOsc3Depth = 0.0f;
  Voice.PwmEnvDepth = 1.0f;
  Voice.CutoffAttack = 1.0f;
  Voice.CutoffDecay = 1.0f;
  Voice.CutoffSustain = 0.38f;
  Voice.CutoffRelease = 0.0f;
  Voice.CutoffOsc2Depth = 0.6f;
  Voice.CutoffOsc3Depth = 0.0f;
  Voice.CutoffEnvDepth = 0.9f;
  Voice.AmpAttack = 0.2f;
  Voice.AmpDecay = 1.0f;
  Voice.AmpSustain = 1.0f;
  Voice.AmpRelease = 0.2f;
}

void CreateSynthAndSequencer(TPiece& Piece) {
  Piece.Synth = std::make_unique<TAnalogMultiVoiceEngine>();
  Piece.Sequencer = std::make_unique<TEasySequencer>();
  TAnalogMultiVoiceEngine& Engine = *Piece.Synth;
  Piece.Sequencer->Engine = &Engine;

  Engine.Tempo = PieceTempo;
  Engine.MasterVolume = 0.05f;
  Engine.OnTick = TMethod<>::Of<&TEasySequencer::Step>(Piece.Sequencer.get());

  GiveShippedPatch(Engine.Voices[0]);
  // The generator's state at program start; the pans depend on it, not on the seed.
  Piece.Random.SetSeed(0);
  for (int i = 0; i < TAnalogMultiVoiceEngine::VoiceCount - 1; ++i) {
    Engine.CopyVoice(i + 1, i);
    Engine.Voices[i + 1].Pan = static_cast<float>(Piece.Random.Fraction());
  }
}

void ComposeFromSeed(TPiece& Piece, std::int32_t Seed) {
  Piece.Random.SetSeed(Seed);
  Piece.TrackBase = 0;
  Compose(Piece, 0, 512, 32, 15, 1);
}

void StartUpWithoutWindow(TPiece& Piece, std::int32_t Seed) {
  CreateSynthAndSequencer(Piece);
  ComposeFromSeed(Piece, Seed);
}
