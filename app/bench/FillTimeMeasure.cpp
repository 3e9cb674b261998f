// Plays the piece on the default sound device for a while, as --no-window does, and reports how
// long the render hook took for each buffer the device thread refilled (1024 frames, which play
// for 23.2 ms), and how many underruns the device recovered from. A measurement, not a test:
// run it on a real device or through scripts/measure-fill-time.sh.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "app/RenderAudio.h"
#include "app/StartUp.h"
#include "audio/SoundOut.h"

namespace {

constexpr int PrimingFills = 4;  // rendered on the starting thread, not the device thread

// The program's hook, timed. Durations go into room reserved before the sound starts.
struct TTimedPlayer {
  TPiecePlayer Player;
  std::vector<std::int64_t> Nanoseconds;
  std::size_t Count = 0;  // written by the filling thread only; read after the sound stopped

  void RenderAudio() {
    const auto Begin = std::chrono::steady_clock::now();
    Player.RenderAudio();
    const auto End = std::chrono::steady_clock::now();
    if (Count < Nanoseconds.size()) {
      Nanoseconds[Count++] = std::chrono::duration_cast<std::chrono::nanoseconds>(End - Begin).count();
    }
  }
};

double Milliseconds(std::int64_t Nanoseconds) { return double(Nanoseconds) / 1e6; }

}  // namespace

int main(int argc, char** argv) {
  CLI::App App("Measures the render time of each buffer while the piece plays", "fill_time_measure");
  std::int32_t Seed = 5;
  double Seconds = 60;
  App.add_option("--seed", Seed, "The piece")->capture_default_str();
  App.add_option("--seconds", Seconds, "How long to play")->check(CLI::Range(1.0, 3600.0))->capture_default_str();
  CLI11_PARSE(App, argc, argv);

  StartUpWithoutWindow(Seed);
  static TTimedPlayer Timed;
  Timed.Nanoseconds.resize(std::size_t(Seconds * 44100 / 1024) + 64);
  static const TMethod<> Hook = TMethod<>::Of<&TTimedPlayer::RenderAudio>(&Timed);
  SoundSetRenderHook(&Hook);
  const TWaveResult Started = SoundStart();
  if (!Started) {
    std::fprintf(stderr, "fill_time_measure: cannot open the sound device: %s\n", Started.Reason.c_str());
    return 1;
  }
  std::this_thread::sleep_for(std::chrono::duration<double>(Seconds));
  SoundClearRenderHook();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  SoundStop();

  if (Timed.Count <= PrimingFills) {
    std::fprintf(stderr, "fill_time_measure: the device thread refilled no buffer\n");
    return 1;
  }
  std::vector<std::int64_t> Refills(Timed.Nanoseconds.begin() + PrimingFills,
                                    Timed.Nanoseconds.begin() + std::ptrdiff_t(Timed.Count));
  std::sort(Refills.begin(), Refills.end());
  const auto At = [&](double Fraction) { return Refills[std::size_t(Fraction * double(Refills.size() - 1))]; };
  std::printf("seed %d, %.0f s: %zu refills on the device thread (buffer plays 23.22 ms)\n", int(Seed),
              Seconds, Refills.size());
  std::printf("render per buffer: median %.3f ms, 99%% %.3f ms, 99.9%% %.3f ms, worst %.3f ms\n",
              Milliseconds(At(0.5)), Milliseconds(At(0.99)), Milliseconds(At(0.999)),
              Milliseconds(Refills.back()));
  std::printf("underruns recovered: %llu\n", static_cast<unsigned long long>(SoundRecoveries()));
  return 0;
}
