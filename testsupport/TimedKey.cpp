// timed_key RECORDING KEY: presses KEY in the focused window (`xdotool key --delay 0 KEY`) and says
// which frame of RECORDING, a raw 16-bit stereo recording of the sink at 44100 frames/s that is
// growing in real time, was being heard at that moment. For scripts/measure-control-latency.sh.
//
// The recorder writes what the sink has played in chunks (10 ms from parec, a 1024-frame cycle
// from pw-record), each a little after the sink played it, so the file's size at the press lags
// the sink by up to a chunk and a scheduling delay. Instead, the size is polled every millisecond
// on CLOCK_MONOTONIC for half a second before the press and half a second after, and every growth
// seen at time t to B bytes says that the sink's frame B / 4 had been played by t:
//   Start <= t - B / 176400 s,
// where Start is when the recording's frame 0 was played (the sink runs on the monotonic clock).
// The smallest of these bounds is taken as Start: it is off by the quickest delivery seen, about a
// millisecond (the polling) when one chunk of the many was written without delay. The press is
// then at frame (end of xdotool - Start) * 44100.
//
// Prints one line: KEY_FRAME PRESS_US SHIFT_US LAG_US
//   KEY_FRAME  the frame of the recording heard when xdotool had sent the key (it had exited)
//   PRESS_US   xdotool from its start to its exit: the key went out within this, near its end
//   SHIFT_US   Start from the growths before the press minus Start from those after: how far the
//              tie moved across the press (the recorder dropping frames, a clock drifting); near 0
//   LAG_US     the median growth's delay behind Start: what the file's size alone would be off by
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

extern char** environ;

namespace {

constexpr std::int64_t FramesPerSecond = 44100;
constexpr std::int64_t BytesPerFrame = 4;
constexpr std::int64_t PollNs = 1'000'000;
constexpr std::int64_t BeforeNs = 500'000'000;  // about twenty of pw-record's chunks
constexpr std::int64_t AfterNs = 500'000'000;  // past the answer to the key, so that a drop before it shows

std::int64_t Now() {
  timespec Time;
  clock_gettime(CLOCK_MONOTONIC, &Time);
  return std::int64_t(Time.tv_sec) * 1'000'000'000 + Time.tv_nsec;
}

struct TGrowth {
  std::int64_t SeenNs;
  std::int64_t Bytes;
};

// Polls Path until Until, adding each new size (not the first: when it was reached is unknown).
bool Watch(const char* Path, std::int64_t Until, std::int64_t& Size, std::vector<TGrowth>& Growths) {
  struct stat Info;
  for (;;) {
    if (stat(Path, &Info) != 0) return false;
    const std::int64_t SeenNs = Now();
    if (Size >= 0 && Info.st_size > Size) Growths.push_back({SeenNs, std::int64_t(Info.st_size)});
    Size = Info.st_size;
    if (SeenNs >= Until) return true;
    const timespec Pause{0, PollNs};
    nanosleep(&Pause, nullptr);
  }
}

// The time frame 0 of the recording was played, from each growth's bound (see the top).
std::int64_t StartNs(const std::vector<TGrowth>& Growths, std::vector<std::int64_t>* Lags = nullptr) {
  std::vector<std::int64_t> Bounds;
  for (const TGrowth& Growth : Growths)
    Bounds.push_back(Growth.SeenNs - Growth.Bytes / BytesPerFrame * 1'000'000'000 / FramesPerSecond);
  const std::int64_t Start = *std::min_element(Bounds.begin(), Bounds.end());
  if (Lags != nullptr)
    for (const std::int64_t Bound : Bounds) Lags->push_back(Bound - Start);
  return Start;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: timed_key RECORDING KEY\n");
    return 2;
  }
  const char* Recording = argv[1];
  std::int64_t Size = -1;
  std::vector<TGrowth> Before, After;
  if (!Watch(Recording, Now() + BeforeNs, Size, Before)) {
    std::perror(Recording);
    return 1;
  }

  char Xdotool[] = "xdotool", Key[] = "key", Delay[] = "--delay", Zero[] = "0";
  char* Arguments[] = {Xdotool, Key, Delay, Zero, argv[2], nullptr};
  const std::int64_t SpawnedNs = Now();
  pid_t Child;
  int Status = 0;
  if (posix_spawnp(&Child, "xdotool", nullptr, nullptr, Arguments, environ) != 0 || waitpid(Child, &Status, 0) != Child ||
      !WIFEXITED(Status) || WEXITSTATUS(Status) != 0) {
    std::fprintf(stderr, "timed_key: xdotool key %s failed\n", argv[2]);
    return 1;
  }
  const std::int64_t PressedNs = Now();

  if (!Watch(Recording, PressedNs + AfterNs, Size, After)) {
    std::perror(Recording);
    return 1;
  }
  if (Before.empty() || After.empty()) {
    std::fprintf(stderr, "timed_key: %s did not grow\n", Recording);
    return 1;
  }
  std::vector<TGrowth> All = Before;
  All.insert(All.end(), After.begin(), After.end());
  std::vector<std::int64_t> Lags;
  const std::int64_t Start = StartNs(All, &Lags);
  std::nth_element(Lags.begin(), Lags.begin() + Lags.size() / 2, Lags.end());
  std::printf("%lld %lld %lld %lld\n", static_cast<long long>((PressedNs - Start) * FramesPerSecond / 1'000'000'000),
              static_cast<long long>((PressedNs - SpawnedNs) / 1000),
              static_cast<long long>((StartNs(Before) - StartNs(After)) / 1000),
              static_cast<long long>(Lags[Lags.size() / 2] / 1000));
  return 0;
}
