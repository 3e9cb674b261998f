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
  static constexpr std::int32_t SampleRate = TSynthLimits::SampleRate;  // sets the tick length only

  TAnalogMultiVoiceEngine();
  ~TAnalogMultiVoiceEngine();

  // Fills Out with Frames stereo frames, rendering whole ticks as needed; Frames <= 0 renders
  // nothing. Any count is served: one that would not fit the ring beside a tick is rendered in
  // parts, with the same bytes. Not re-entrant: two calls must never overlap.
  void Render(std::int16_t* Out, std::int32_t Frames);

  // Copies the parameters and the requests of voice Src to voice Dest; Dest's state is kept.
  void CopyVoice(int Dest, int Src);

  // Frames per tick at Bpm beats per minute: a sixteenth of a beat, truncated; 0 for Bpm <= 0.
  static constexpr std::int64_t TickFramesAt(std::int32_t Bpm) {
    return Bpm > 0 ? static_cast<std::int64_t>(SampleRate / ((Bpm / 60.0) * 16.0)) : 0;
  }
  // Whether a tick at Bpm fits the tick scratch: 1 to MaxTickFrames frames, which at 44100
  // frames per second means 81 to 165375 beats per minute.
  static constexpr bool AcceptsTempo(std::int32_t Bpm) {
    return TickFramesAt(Bpm) >= 1 && TickFramesAt(Bpm) <= MaxTickFrames;
  }
  // Frames per tick at Tempo.
  std::int32_t TickFrames() const { return static_cast<std::int32_t>(TickFramesAt(Tempo)); }

  // Beats per minute, read and assigned as a plain int32 by the owner. An assignment of a tempo
  // the engine does not accept (AcceptsTempo) is refused: the tempo stays as it was, so a tick
  // always fits the scratch buffers, which are sized once and never on the audio thread.
  class TTempo {
   public:
    constexpr TTempo& operator=(std::int32_t Value) {
      if (AcceptsTempo(Value)) Bpm = Value;
      return *this;
    }
    constexpr operator std::int32_t() const { return Bpm; }

   private:
    friend class TAnalogMultiVoiceEngine;  // sets the first tempo
    constexpr explicit TTempo(std::int32_t Bpm) : Bpm(Bpm) {}
    std::int32_t Bpm;
  };

  // 64-bit so that playback never runs out of positions (2^31 frames is only 13.5 hours).
  std::int64_t ReadPos = 0;   // frames delivered
  std::int64_t WritePos = 0;  // frames rendered into the ring; always >= ReadPos
  std::int32_t MixRing[RingFrames][2] = {};
  float MasterVolume = 1.0f;
  TTempo Tempo{120};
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
  void RenderFromRing(std::int16_t* Out, std::int32_t Frames, std::int32_t TickFrames);
  void RenderTick(std::int32_t TickFrames);
  void RenderTickInLanes(std::int32_t TickFrames);
  void RenderShare(int Index);
  void ShareOutGroups(TTickWork& Work) const;

  std::unique_ptr<TTickWork> Work;  // scratch of the lane renderer and its threads
};

static_assert(TAnalogMultiVoiceEngine::AcceptsTempo(120) && TAnalogMultiVoiceEngine::AcceptsTempo(90));
