// Helpers for tests on a real ALSA client path: a configuration of the test's own in a fresh
// temporary folder (ALSA_CONFIG_PATH), and a wave device wrapper that counts queued buffers.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "audio/SoundOut.h"
#include "audio/WaveDevice.h"

inline constexpr int BufferSamples = 2048;  // int16 samples per buffer of the sound service

// Polls Condition until it holds (true) or a generous limit passes (false).
template <typename TCondition>
bool WaitUntil(TCondition Condition) {
  const auto Limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!Condition()) {
    if (std::chrono::steady_clock::now() > Limit) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

// A render hook: a sample counter from 1, wrapping at 2^16, continued from buffer to buffer.
// When StallAtCall is reached, that call first sleeps for Stall (on the device thread).
struct TCounterRenderer {
  std::uint16_t Next = 1;
  std::atomic<int> Calls{0};
  int StallAtCall = -1;
  std::chrono::milliseconds Stall{0};

  void Render() {
    if (Calls.load(std::memory_order_relaxed) == StallAtCall) std::this_thread::sleep_for(Stall);
    for (int i = 0; i < BufferSamples; ++i) SoundTarget[i] = static_cast<std::int16_t>(Next++);
    Calls.fetch_add(1, std::memory_order_release);
  }
  static std::int16_t At(std::size_t Sample) { return static_cast<std::int16_t>(Sample + 1); }
};

// A render hook that numbers the frames it renders, from 1: the left sample is the number's low 16
// bits, the right one its high 16 bits, so that a captured stream says which frame each one is
// (no frame of the first 2^32 is silent, nor like another).
struct TFrameCounterRenderer {
  std::uint32_t Next = 1;
  std::atomic<int> Calls{0};

  void Render() {
    for (int i = 0; i < BufferSamples; i += 2, ++Next) {
      SoundTarget[i] = static_cast<std::int16_t>(Next & 0xFFFF);
      SoundTarget[i + 1] = static_cast<std::int16_t>(Next >> 16);
    }
    Calls.fetch_add(1, std::memory_order_release);
  }
  static std::uint32_t FrameAt(const std::vector<std::int16_t>& Samples, std::size_t Frame) {
    return static_cast<std::uint16_t>(Samples[2 * Frame]) |
           (std::uint32_t{static_cast<std::uint16_t>(Samples[2 * Frame + 1])} << 16);
  }
};

// Checks that Samples are the counter's first buffers (at least MinBuffers, at most MaxBuffers)
// followed by at least three buffers of silence and nothing else.
void ExpectCounterThenSilence(const std::vector<std::int16_t>& Samples, int MinBuffers, int MaxBuffers);

// Creates a temporary folder, writes Configuration (with every "@DIR@" replaced by the folder)
// to asound.conf there and points ALSA_CONFIG_PATH at it. The destructor undoes all of it.
class TAlsaConfiguration {
 public:
  explicit TAlsaConfiguration(const std::string& Configuration);
  ~TAlsaConfiguration();
  TAlsaConfiguration(const TAlsaConfiguration&) = delete;
  TAlsaConfiguration& operator=(const TAlsaConfiguration&) = delete;

  const std::filesystem::path& Dir() const { return Folder; }

 private:
  std::filesystem::path Folder;
};

// The file plugin in front of a null slave: everything played lands in DIR/captured.raw, as
// fast as the writer goes (nothing paces it).
inline const char* const NullCaptureConfiguration =
    "pcm.!default { type file slave.pcm { type null } file \"@DIR@/captured.raw\" format \"raw\" }\n";

std::vector<std::int16_t> ReadSamples(const std::filesystem::path& File);

// The samples of File followed by those of File.0001, File.0002, ... (what ALSA's file plugin
// writes with "truncate false" when the PCM is opened again), and how many files there were.
std::vector<std::int16_t> ReadJoinedSamples(const std::filesystem::path& File, int* Files = nullptr);

// Whether the pulseaudio server can be started here. Debian does not install it beside
// pipewire-alsa (a GNOME desktop's sound), so scripts/install-deps.sh may have left it out.
bool PulseAudioInstalled();

// In a test or its SetUp: skips it, saying why, where PulseAudio cannot be had.
#define SKIP_WITHOUT_PULSEAUDIO()                                                               \
  if (!PulseAudioInstalled())                                                                   \
  GTEST_SKIP() << "pulseaudio is not installed (it cannot be beside pipewire-alsa; "            \
                  "scripts/install-deps.sh says which packages it left out)"

// A PulseAudio server of the test's own with a null sink (paced in real time) on a unix socket,
// and ALSA_CONFIG_PATH pointing at a configuration whose default PCM tees everything played into
// Dir()/tee.raw in front of it (Dir()/tee.raw.0001 and so on after a reopen). Started by
// testsupport/pulse-sandbox.sh; stopped by its process id.
class TPulseSandbox {
 public:
  TPulseSandbox();
  ~TPulseSandbox();
  TPulseSandbox(const TPulseSandbox&) = delete;
  TPulseSandbox& operator=(const TPulseSandbox&) = delete;

  bool Started() const { return ServerPid > 0; }
  const std::filesystem::path& Dir() const { return Folder; }

  // Ends the server (SIGTERM) and waits until it is gone: its clients lose their connection.
  void Stop();
  // Starts a new server on the same socket; true once it accepts clients.
  bool Restart();
  // Stops the server where it is (SIGSTOP) with its socket open, as a deadlocked or swapped-out
  // server is, and lets it go on (SIGCONT).
  void Freeze();
  void Thaw();

 private:
  void Start();

  std::filesystem::path Folder;
  int ServerPid = 0;
};

// Forwards everything to Inner and counts the Write calls (any thread). It listens to Inner in
// the owner's place and passes every notification on.
class TCountingWaveDevice final : public TWaveDevice, private TWaveDeviceListener {
 public:
  explicit TCountingWaveDevice(TWaveDevice& Inner) : Inner(Inner) {}

  TWaveResult Open(const TPcmFormat& Format, TWaveDeviceListener& Listener) override {
    Outer = &Listener;
    return Inner.Open(Format, *this);
  }
  void Start() override { Inner.Start(); }
  void Write(TWaveBuffer& Buffer) override {
    Writes.fetch_add(1, std::memory_order_relaxed);
    Inner.Write(Buffer);
  }
  void Reset() override { Inner.Reset(); }
  void Close() override { Inner.Close(); }
  void TakeBack(std::uint32_t MostFrames) override { Inner.TakeBack(MostFrames); }
  std::uint64_t Recoveries() const override { return Inner.Recoveries(); }
  TWaveDeviceEvents Events() const override { return Inner.Events(); }

  std::atomic<int> Writes{0};

 private:
  // The owner opened this wrapper, so its requeues come back through Write above.
  void Opened() override { Outer->Opened(); }
  void BufferDone(TWaveBuffer& Buffer) override { Outer->BufferDone(Buffer); }
  void Closed() override { Outer->Closed(); }
  void TakenBack(std::uint64_t Frames) override { Outer->TakenBack(Frames); }

  TWaveDevice& Inner;
  TWaveDeviceListener* Outer = nullptr;
};
