// Render(Out, 1024) with 96 sounding voices and 32 finished ones, the load of the piece.
// Reports frames per second and the multiple of real time (44100 frames/s = 1x).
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

void BM_Render1024With96Voices(benchmark::State& State) {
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
  std::int16_t Out[2 * 1024];
  for (auto _ : State) {
    Engine->Render(Out, 1024);
    benchmark::DoNotOptimize(Out);
  }
  const double Frames = double(State.iterations()) * 1024;
  State.counters["frames_per_s"] = benchmark::Counter(Frames, benchmark::Counter::kIsRate);
  State.counters["x_realtime"] = benchmark::Counter(Frames / 44100.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Render1024With96Voices)->Unit(benchmark::kMicrosecond);

}  // namespace
