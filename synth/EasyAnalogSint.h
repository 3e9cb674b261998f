// The subtractive synthesizer: one voice record, its block renderer, and the 128-voice engine
// that turns buffer requests of any size into fixed ticks and mixes the voices.
//
// Every result here is bit-exact by design: formulas are evaluated in double, one operation at a
// time in the written order, and rounded to float exactly where a value is stored.
#pragma once

#include <cstdint>
#include <memory>

#include "runtime/Method.h"
#include "synth/LaneSet.h"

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

// Base^Exponent as exp(Exponent * ln Base), rounded to float; 0 when Base is not above 0.
float PowerOrZero(float Base, float Exponent);

// Renders Frames stereo frames (left, right int16) of one voice into Out and advances the voice.
// Samples keep the low 16 bits of their truncated value: they wrap, they do not saturate.
void RenderVoice(std::int16_t* Out, std::int32_t Frames, TVoice& Voice);

// 128 voices, a tick clock and a ring of 32-bit stereo sums.
class TAnalogMultiVoiceEngine {
 public:
  static constexpr int VoiceCount = 128;
  static constexpr int RingFrames = 4096;     // a power of two: frame n lives in slot n & 4095
  static constexpr int MaxTickFrames = 2048;  // size of the per-voice scratch block

  TAnalogMultiVoiceEngine();
  ~TAnalogMultiVoiceEngine();

  // Fills Out with Frames stereo frames, rendering whole ticks as needed.
  // Needs Frames >= 0, Frames + TickFrames() <= 4097 and TickFrames() in 1..2048.
  // Not re-entrant: two calls must never overlap.
  void Render(std::int16_t* Out, std::int32_t Frames);

  // Copies the parameters and the requests of voice Src to voice Dest; Dest's state is kept.
  void CopyVoice(int Dest, int Src);

  // Frames per tick: a sixteenth of a beat at Tempo.
  std::int32_t TickFrames() const;

  // 64-bit so that playback never runs out of positions (2^31 frames is only 13.5 hours).
  std::int64_t ReadPos = 0;   // frames delivered
  std::int64_t WritePos = 0;  // frames rendered into the ring; always >= ReadPos
  std::int32_t MixRing[RingFrames][2] = {};
  float MasterVolume = 1.0f;
  std::int32_t Tempo = 120;  // beats per minute
  std::int32_t SampleRate = 44100;
  TVoice Voices[VoiceCount];
  TMethod<> OnTick;  // called once per tick, before the voices of that tick are rendered

  // Instruction set of the voice renderer. Every choice renders the same bytes; Scalar renders
  // every voice with RenderVoice, as the reference.
  TLaneSet LaneSet = BestLaneSet();

  // Threads that share the voices of each tick, for offline rendering: 1 (the default) renders on
  // the calling thread alone; more start persistent workers that Render then drives. The bytes do
  // not depend on it. Call it between Render calls, never during one; it is not for the audio
  // thread (it starts and joins threads and allocates).
  void SetThreads(int Count);
  int Threads() const;

 private:
  struct TTickShare;
  struct TTickWork;

  template <typename TBody>
  void ForRingRuns(std::int64_t From, std::int32_t Count, TBody&& Body);
  void RenderTick(std::int32_t TickFrames);
  void RenderTickInLanes(std::int32_t TickFrames);
  void RenderShare(int Index);
  void ShareOutGroups(TTickWork& Work) const;

  std::unique_ptr<TTickWork> Work;  // scratch of the lane renderer and its threads
};
