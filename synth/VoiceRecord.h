// The voice record, TVoice: one synthesizer voice's sound parameters, the requests the sequencer
// posts to it and its running state, with the values of its envelopes' stages. Plain data: the
// reference renderer (synth/Voice.h), the per-block steps (synth/VoiceBlock.h) and the lane
// renderer all work on it.
#pragma once

#include <cstdint>

// One synthesizer voice. The first 26 fields are the sound parameters, then the two requests the
// sequencer posts, then the running state. The layout is fixed: CopyVoice copies the parameters
// and the requests as one block.
struct TVoice {
  // --- parameters ---
  std::int32_t Osc1Step;  // main oscillator phase step per frame; 2^24 units are one period
  float Volume;
  float Pan;              // share of the left channel, 0..1; the right gets 1 - Pan
  float Resonance;        // 0..1
  float Drive;            // clipper drive, 0 <= Drive < 1
  float Tone;             // smoothing coefficient, 0..1 (1 = no smoothing)
  std::int32_t Osc2Step;  // modulator 2 (pulse width and cutoff)
  std::int32_t Osc3Step;  // modulator 3
  // Envelope attack/decay/release are not times: each gives a per-frame rate (x * 0.4)^4.
  float PwmAttack;
  float PwmDecay;
  float PwmSustain;
  float PwmRelease;
  float PwmOsc2Depth;
  float PwmOsc3Depth;
  float PwmEnvDepth;
  float CutoffAttack;
  float CutoffDecay;
  float CutoffSustain;
  float CutoffRelease;
  float CutoffOsc2Depth;
  float CutoffOsc3Depth;
  float CutoffEnvDepth;
  float AmpAttack;
  float AmpDecay;
  float AmpSustain;
  float AmpRelease;

  // --- requests, served and cleared at the next render ---
  bool NoteOn;   // start the note from scratch
  bool NoteOff;  // release the note

  // --- state ---
  std::uint32_t Osc1Phase;  // phase accumulators wrap modulo 2^32
  std::uint32_t Osc2Phase;
  std::uint32_t Osc3Phase;
  std::uint8_t AmpStage;  // 0 attack, 1 decay/sustain, 2 release; other values hold the level
  float AmpLevel;
  float PwmLevel;
  std::uint8_t PwmStage;
  float CutoffLevel;
  std::uint8_t CutoffStage;
  float FilterPos;  // resonant low-pass: position and velocity
  float FilterVel;
  float ToneLevel;  // smoothing stage output
  bool Finished;    // renders silence until the next NoteOn
};

// Stage values of the three envelopes.
enum : std::uint8_t { StageAttack = 0, StageDecay = 1, StageRelease = 2 };
