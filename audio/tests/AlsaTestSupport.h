// Helpers for tests on a real ALSA client path: a configuration of the test's own in a fresh
// temporary folder (ALSA_CONFIG_PATH), and a wave device wrapper that counts queued buffers.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "audio/WaveDevice.h"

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

// Forwards everything to Inner and counts the Write calls (any thread).
class TCountingWaveDevice final : public TWaveDevice {
 public:
  explicit TCountingWaveDevice(TWaveDevice& Inner) : Inner(Inner) {}

  TWaveResult Open(const TWaveFormatEx& Format, TWaveOutProc Proc, std::uintptr_t Instance) override {
    OuterProc = Proc;
    OuterInstance = Instance;
    return Inner.Open(Format, &Forward, reinterpret_cast<std::uintptr_t>(this));
  }
  void Start() override { Inner.Start(); }
  void Write(TWaveHeader* Header) override {
    Writes.fetch_add(1, std::memory_order_relaxed);
    Inner.Write(Header);
  }
  void Reset() override { Inner.Reset(); }
  void Close() override { Inner.Close(); }
  std::uint64_t Recoveries() const override { return Inner.Recoveries(); }

  std::atomic<int> Writes{0};

 private:
  // Notifications name this wrapper as the device, so requeues come back through Write above.
  static void Forward(TWaveDevice*, std::uint32_t Message, std::uintptr_t Instance,
                      std::uintptr_t Param1, std::uintptr_t Param2) {
    auto* Self = reinterpret_cast<TCountingWaveDevice*>(Instance);
    Self->OuterProc(Self, Message, Self->OuterInstance, Param1, Param2);
  }

  TWaveDevice& Inner;
  TWaveOutProc OuterProc = nullptr;
  std::uintptr_t OuterInstance = 0;
};
