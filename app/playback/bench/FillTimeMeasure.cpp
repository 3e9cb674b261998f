// Plays the piece on the default sound device for a while, as --no-window does, and reports how
// long the render hook took for each buffer the device thread refilled (1024 frames, which play
// for 23.2 ms): wall time, which is what the device waits for, and the thread's own CPU time,
// which leaves out time the thread was preempted; and how many underruns the device recovered. A measurement, not a test:
// run it on a real device or through scripts/measure-fill-time.sh.
#include <CLI/CLI.hpp>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "app/piece/StartUp.h"
#include "app/playback/RenderAudio.h"
#include "audio/SoundOut.h"

namespace {

constexpr int PrimingFills = 4;  // rendered on the starting thread, not the device thread

// The program's hook, timed. Durations go into room reserved before the sound starts.
std::int64_t Now(clockid_t Clock) {
  timespec t;
  clock_gettime(Clock, &t);
  return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

struct TTimedPlayer {
  explicit TTimedPlayer(TPiece& Piece) : Player(Piece) {}
  TPiecePlayer Player;
  std::vector<std::int64_t> WallNanoseconds, CpuNanoseconds;
  std::size_t Count = 0;  // written by the filling thread only; read after the sound stopped

  void RenderAudio() {
    const std::int64_t Wall = Now(CLOCK_MONOTONIC), Cpu = Now(CLOCK_THREAD_CPUTIME_ID);
    Player.RenderAudio();
    if (Count < WallNanoseconds.size()) {
      CpuNanoseconds[Count] = Now(CLOCK_THREAD_CPUTIME_ID) - Cpu;
      WallNanoseconds[Count++] = Now(CLOCK_MONOTONIC) - Wall;
    }
  }
};

double Milliseconds(std::int64_t Nanoseconds) { return double(Nanoseconds) / 1e6; }

// Sorted durations of the refills, leaving out the priming fills.
void Report(const char* What, const std::vector<std::int64_t>& All, std::size_t Count) {
  std::vector<std::int64_t> Refills(All.begin() + PrimingFills, All.begin() + std::ptrdiff_t(Count));
  std::sort(Refills.begin(), Refills.end());
  const auto At = [&](double Fraction) { return Refills[std::size_t(Fraction * double(Refills.size() - 1))]; };
  std::printf("%s per buffer: median %.3f ms, 99%% %.3f ms, 99.9%% %.3f ms, worst %.3f ms\n", What,
              Milliseconds(At(0.5)), Milliseconds(At(0.99)), Milliseconds(At(0.999)),
              Milliseconds(Refills.back()));
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App App("Measures the render time of each buffer while the piece plays", "fill_time_measure");
  std::int32_t Seed = 5;
  double Seconds = 60;
  App.add_option("--seed", Seed, "The piece")->capture_default_str();
  App.add_option("--seconds", Seconds, "How long to play")->check(CLI::Range(1.0, 3600.0))->capture_default_str();
  CLI11_PARSE(App, argc, argv);

  static TPiece Piece;
  StartUpWithoutWindow(Piece, Seed);
  static TTimedPlayer Timed(Piece);
  Timed.WallNanoseconds.resize(std::size_t(Seconds * 44100 / 1024) + 64);
  Timed.CpuNanoseconds.resize(Timed.WallNanoseconds.size());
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
  std::printf("seed %d, %.0f s: %zu refills on the device thread (a buffer plays for 23.22 ms)\n",
              int(Seed), Seconds, Timed.Count - PrimingFills);
  Report("render, wall time", Timed.WallNanoseconds, Timed.Count);
  Report("render, CPU time ", Timed.CpuNanoseconds, Timed.Count);
  std::printf("underruns recovered: %llu\n", static_cast<unsigned long long>(SoundRecoveries()));
  return 0;
}
