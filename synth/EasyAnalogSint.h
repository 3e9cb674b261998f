// The subtractive synthesizer's engine: 128 voices and a tick clock that turns buffer requests of
// any size into fixed ticks, and the mix of the voices. It drives the lane renderer
// (VoiceLanes.h), which follows the reference voice (Voice.h); this header brings the voice
// record and RenderVoice with it.
#pragma once

#include <cstdint>
#include <memory>

#include "runtime/Method.h"
#include "synth/LaneSet.h"
#include "synth/SynthLimits.h"
#include "synth/Voice.h"

// 128 voices, a tick clock and a ring of 32-bit stereo sums.
class TAnalogMultiVoiceEngine {
 public:
  static constexpr int VoiceCount = TSynthLimits::VoiceCount;
  static constexpr int RingFrames = TSynthLimits::RingFrames;  // frame n lives in slot n & 4095
  static constexpr int MaxTickFrames = TSynthLimits::MaxTickFrames;  // size of the tick scratch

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
