// One engine tick (1837 frames at 90 beats per minute) of 128 voices, 96 of them sounding: the
// load of the piece. Per instruction set of the voice renderer (scalar is the reference
// RenderVoice) and per thread count. x_realtime is the multiple of real time (44100 frames/s).
//
//   build/synth/synth_bench --benchmark_filter=Tick
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "synth/EasyAnalogSint.h"

namespace {

void SetPatch(TVoice& v) {
  v = TVoice{};
  v.Volume = 0.1f;
  v.Tone = 0.08f;
  v.Osc2Step = 20;
  v.Osc3Step = 1688;
  v.PwmAttack = v.PwmDecay = 1.0f;
  v.PwmSustain = 0.1f;
  v.PwmEnvDepth = 1.0f;
  v.CutoffAttack = v.CutoffDecay = 1.0f;
  v.CutoffSustain = 0.38f;
  v.CutoffOsc2Depth = 0.6f;
  v.CutoffEnvDepth = 0.9f;
  v.AmpAttack = 0.2f;
  v.AmpDecay = v.AmpSustain = 1.0f;
  v.AmpRelease = 0.2f;
  v.Finished = true;
}

std::unique_ptr<TAnalogMultiVoiceEngine> EngineWith96Voices() {
  auto Engine = std::make_unique<TAnalogMultiVoiceEngine>();
  Engine->Tempo = 90;
  Engine->MasterVolume = 0.05f;
  for (int k = 0; k < TAnalogMultiVoiceEngine::VoiceCount; ++k) {
    TVoice& v = Engine->Voices[k];
    SetPatch(v);
    v.Pan = float(k) / 128.0f;
    if (k < 96) {
      // 30 Hz to 1260 Hz across the sounding voices, as the composer spreads them.
      const double Hz = 30.0 * std::pow(42.0, k / 95.0);
      v.Osc1Step = std::int32_t(Hz / 44100.0 * 16777216.0);
      v.NoteOn = true;
    }
  }
  return Engine;
}

void ReportRealTime(benchmark::State& State, double FramesPerIteration) {
  const double Frames = double(State.iterations()) * FramesPerIteration;
  State.counters["frames_per_s"] = benchmark::Counter(Frames, benchmark::Counter::kIsRate);
  State.counters["x_realtime"] = benchmark::Counter(Frames / 44100.0, benchmark::Counter::kIsRate);
}

// Args: instruction set (0 scalar, 1 SSE2, 2 AVX2, 3 AVX-512F), threads.
void BM_Tick128Voices96Sounding(benchmark::State& State) {
  const auto Set = static_cast<TLaneSet>(State.range(0));
  if (!LaneSetSupported(Set)) {
    State.SkipWithError("instruction set not on this CPU");
    return;
  }
  auto Engine = EngineWith96Voices();
  Engine->LaneSet = Set;
  Engine->SetThreads(static_cast<int>(State.range(1)));
  State.SetLabel(std::string(LaneSetName(Set)) + ", " + std::to_string(State.range(1)) + " thread(s)");
  const std::int32_t Tick = Engine->TickFrames();
  std::int16_t Out[2 * 2048];
  for (int i = 0; i < 8; ++i) Engine->Render(Out, Tick);  // past the attacks
  for (auto _ : State) {
    Engine->Render(Out, Tick);  // exactly one tick per call
    benchmark::DoNotOptimize(Out);
  }
  ReportRealTime(State, Tick);
}
BENCHMARK(BM_Tick128Voices96Sounding)
    ->ArgsProduct({{0, 1, 2, 3}, {1, 2}})
    ->ArgNames({"set", "threads"})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

}  // namespace
