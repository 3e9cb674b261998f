#include "synth/EasyAnalogSint.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>

#include "synth/LaneBlock.h"
#include "synth/TickWorkers.h"
#include "synth/VoiceBlock.h"
#include "synth/VoiceLanes.h"

// One thread's part of a tick: the sum of its voices, and its lane scratch.
struct TAnalogMultiVoiceEngine::TTickShare {
  alignas(64) std::int32_t Mix[MaxTickFrames * 2];  // left, right per frame
  alignas(64) std::int32_t Partials[MaxTickFrames * LanePartialsPerFrame];
  TLaneBlock Block;
};

// Everything the lane renderer needs per tick, allocated when the thread count is set.
struct TAnalogMultiVoiceEngine::TTickWork {
  std::unique_ptr<TTickShare[]> Shares;
  std::unique_ptr<TTickWorkers> Workers;  // none with one thread
  int Threads = 1;
  // The voices that sound in the current tick (started, not finished), in index order, and
  // their block coefficients.
  TVoice* Sounding[VoiceCount];
  TVoiceCoefficients SoundingCoefficients[VoiceCount];
  TVoiceCoefficientCache Coefficients[VoiceCount];  // per voice index
  int SoundingCount = 0;
  std::int32_t TickFrames = 0;
  // The lane groups of the current tick: group g is Sounding[GroupStart[g] .. GroupStart[g+1]).
  int GroupStart[VoiceCount + 1];
  int GroupCount = 0;
  // Groups of the current tick go to whichever thread asks next, so a thread that starts late
  // (its core busy with something else) leaves its part to the others. The order changes
  // nothing: the voices are independent and the mix is an integer sum.
  std::atomic<int> NextGroup{0};
};

TAnalogMultiVoiceEngine::TAnalogMultiVoiceEngine() {
  for (TVoice& Voice : Voices) {
    Voice = TVoice{};
    Voice.Finished = true;
  }
  SetThreads(1);
}

TAnalogMultiVoiceEngine::~TAnalogMultiVoiceEngine() = default;

void TAnalogMultiVoiceEngine::SetThreads(int Count) {
  Count = std::clamp(Count, 1, VoiceCount);
  if (Work && Work->Threads == Count) return;
  Work.reset();  // joins the old workers first
  auto New = std::make_unique<TTickWork>();
  New->Threads = Count;
  New->Shares = std::make_unique<TTickShare[]>(static_cast<std::size_t>(Count));
  if (Count > 1) New->Workers = std::make_unique<TTickWorkers>(Count);
  Work = std::move(New);
}

int TAnalogMultiVoiceEngine::Threads() const { return Work->Threads; }

// Calls Body(Sums, Done, Run) for the ring slots of frames From .. From + Count - 1 in at most two
// runs of consecutive slots: Sums points to the first slot's left sum, Done frames come before
// the run. Plain loops over a run vectorise.
template <typename TBody>
void TAnalogMultiVoiceEngine::ForRingRuns(std::int64_t From, std::int32_t Count, TBody&& Body) {
  for (std::int32_t Done = 0; Done < Count;) {
    const auto Slot = static_cast<std::int32_t>(From + Done) & (RingFrames - 1);
    const std::int32_t Run = std::min(Count - Done, RingFrames - Slot);
    Body(&MixRing[0][0] + 2 * Slot, Done, Run);
    Done += Run;
  }
}

// The frames rendered but not yet delivered stay below Frames + Tick once the ticks a request
// needs are rendered, so the ring holds them while Frames + Tick <= RingFrames + 1. A longer
// request is served in parts of that size, each as a call of its own: the ticks, their hook calls
// and the bytes are those of the same frames asked for in smaller calls. The tick length is read
// once per call, as before.
void TAnalogMultiVoiceEngine::Render(std::int16_t* Out, std::int32_t Frames) {
  const std::int32_t Tick = TickFrames();
  const std::int32_t Room = RingFrames + 1 - Tick;
  for (; Frames > Room; Frames -= Room, Out += 2 * Room) RenderFromRing(Out, Room, Tick);
  if (Frames > 0) RenderFromRing(Out, Frames, Tick);
}

// Renders the ticks that Frames more frames need, then delivers them; Frames is 1 to
// RingFrames + 1 - Tick.
void TAnalogMultiVoiceEngine::RenderFromRing(std::int16_t* Out, std::int32_t Frames, std::int32_t Tick) {
  while (ReadPos + Frames > WritePos) RenderTick(Tick);

  const double Scale = MasterVolume;
  ForRingRuns(ReadPos, Frames, [&](const std::int32_t* Sums, std::int32_t Done, std::int32_t Run) {
    std::int16_t* To = Out + 2 * Done;
    for (std::int32_t k = 0; k < 2 * Run; ++k)
      To[k] = static_cast<std::int16_t>(static_cast<std::int32_t>(Sums[k] * Scale));
  });
  ReadPos += Frames;
}

void TAnalogMultiVoiceEngine::RenderTick(std::int32_t Tick) {
  if (OnTick) OnTick();

  if (LaneSet == TLaneSet::Scalar && Work->Threads == 1) {
    // The reference: every voice through RenderVoice, finished ones as zeros.
    ForRingRuns(WritePos, Tick, [](std::int32_t* Sums, std::int32_t, std::int32_t Run) {
      std::fill_n(Sums, 2 * Run, 0);
    });
    std::int16_t Scratch[MaxTickFrames * 2];
    for (TVoice& Voice : Voices) {
      RenderVoice(Scratch, Tick, Voice);
      for (std::int32_t k = 0; k < Tick; ++k) {
        std::int32_t* Sum = MixRing[(WritePos + k) & (RingFrames - 1)];
        Sum[0] += Scratch[2 * k];
        Sum[1] += Scratch[2 * k + 1];
      }
    }
  } else {
    RenderTickInLanes(Tick);
  }
  WritePos += Tick;
}

// Finished voices add only zeros, so they are skipped; the sounding ones are rendered in lane
// groups of consecutive voices, shared out between the threads. Each thread sums into its own
// buffer and the buffers are added into the ring: integer sums, so neither the split nor the
// order matters.
void TAnalogMultiVoiceEngine::RenderTickInLanes(std::int32_t Tick) {
  TTickWork& w = *Work;
  w.SoundingCount = 0;
  for (int v = 0; v < VoiceCount; ++v) {
    if (!StartVoiceBlock(Voices[v])) continue;
    w.Sounding[w.SoundingCount] = &Voices[v];
    w.SoundingCoefficients[w.SoundingCount] = w.Coefficients[v].Of(Voices[v]);
    ++w.SoundingCount;
  }
  w.TickFrames = Tick;
  ShareOutGroups(w);
  w.NextGroup.store(0, std::memory_order_relaxed);  // published by Run

  if (w.Workers) w.Workers->Run(TMethod<int>::Of<&TAnalogMultiVoiceEngine::RenderShare>(this));
  else RenderShare(0);

  // The first thread's sums replace what the ring held; the others' are added to them.
  for (int t = 0; t < w.Threads; ++t) {
    const std::int32_t* Mix = w.Shares[t].Mix;
    ForRingRuns(WritePos, Tick, [Mix, t](std::int32_t* Sums, std::int32_t Done, std::int32_t Run) {
      const std::int32_t* From = Mix + 2 * Done;
      if (t == 0) std::copy_n(From, 2 * Run, Sums);
      else for (std::int32_t k = 0; k < 2 * Run; ++k) Sums[k] += From[k];
    });
  }
}

// Cuts the sounding voices into lane groups of consecutive voices, planned so that the threads
// finish together.
void TAnalogMultiVoiceEngine::ShareOutGroups(TTickWork& w) const {
  int Sizes[VoiceCount];
  w.GroupCount = PlanLaneGroups(LaneSet, w.SoundingCount, w.Threads, Sizes);
  int First = 0;
  for (int g = 0; g < w.GroupCount; ++g) {
    w.GroupStart[g] = First;
    First += Sizes[g];
  }
  w.GroupStart[w.GroupCount] = First;
}

// Thread Index's part of the tick: groups taken one at a time until none is left.
void TAnalogMultiVoiceEngine::RenderShare(int Index) {
  TTickWork& w = *Work;
  TTickShare& Share = w.Shares[Index];
  const std::int32_t Tick = w.TickFrames;
  bool None = true;
  for (;;) {
    const int g = w.NextGroup.fetch_add(1, std::memory_order_relaxed);
    if (g >= w.GroupCount) break;
    const int First = w.GroupStart[g];
    MixVoiceGroup(LaneSet, w.Sounding + First, w.SoundingCoefficients + First, w.GroupStart[g + 1] - First,
                  Tick, Share.Partials, None, Share.Block);
    None = false;
  }
  if (None) std::fill_n(Share.Mix, 2 * Tick, 0);
  else SumVoiceGroups(LaneSet, Share.Partials, Tick, Share.Mix);
}

void TAnalogMultiVoiceEngine::CopyVoice(int Dest, int Src) {
  if (Dest == Src) return;
  // Parameters and requests form the leading block of the record; the state after it stays.
  constexpr std::size_t Head = offsetof(TVoice, NoteOff) + sizeof(bool);
  std::memcpy(&Voices[Dest], &Voices[Src], Head);
}
