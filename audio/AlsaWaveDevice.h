// The wave device on ALSA: the "default" PCM, opened and played by a thread of the device's own
// (audio/AlsaStream.h says how it plays, recovers and looks for a lost device).
//
// Nothing here waits on the sound server without a bound. Open waits OpenWait for ALSA to open the
// device: a device that opens or fails in that time behaves as it always did (the owner hears of a
// failure at once); a server that has not answered by then leaves the open pending on the device
// thread, and the device counts as lost ("the sound server does not answer") until it opens, as if
// it had been lost while playing. Reset and Close wait StopWait for the device thread; past that,
// when the thread is inside ALSA, they leave it there, give the owner's buffers back themselves and
// return. The thread ends by itself whenever ALSA returns, touching nothing of the owner's.
//
// The control thread opens, starts, resets and closes; it never calls ALSA itself.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>

#include "audio/AlsaStream.h"
#include "audio/WaveDevice.h"

class TAlsaWaveDevice final : public TWaveDevice {
 public:
  // How much sound ALSA holds ahead of the speaker, and the period, which is the batch: a third
  // of it (the pulse plugin wants three periods at least), so that a batch is rendered and
  // written while two play. With the four buffers the sound service keeps queued, this stays under
  // the half second a closing window lets play out.
  static constexpr unsigned LatencyMicroseconds = TAlsaStream::LatencyMicroseconds;
  static constexpr unsigned BatchMicroseconds = TAlsaStream::BatchMicroseconds;

  // Intervals between attempts to open a lost device again: short at first, so that a sound
  // server that restarts is found within a fraction of a second, and never longer than
  // RetryMostMilliseconds, so that sound comes back well within a second of the device's return.
  // A failed attempt through PulseAudio costs a few milliseconds.
  static constexpr unsigned RetryFirstMilliseconds = TAlsaStream::RetryFirstMilliseconds;
  static constexpr unsigned RetryMostMilliseconds = TAlsaStream::RetryMostMilliseconds;

  // A server that answers opens its device in a few milliseconds; one that has not answered in
  // half a second is not kept waiting for (the window shows, the program can be closed).
  static constexpr std::chrono::milliseconds OpenWait{500};
  // How long stopping waits for the device thread. With the half second a closing program lets
  // the queued sound play out (skipped when nothing plays), closing takes at most about a second.
  static constexpr std::chrono::milliseconds StopWait{500};

  TAlsaWaveDevice();
  ~TAlsaWaveDevice() override;
  TAlsaWaveDevice(const TAlsaWaveDevice&) = delete;
  TAlsaWaveDevice& operator=(const TAlsaWaveDevice&) = delete;

  TWaveResult Open(const TPcmFormat& Format, TWaveDeviceListener& Listener) override;
  void Start() override;
  void Write(TWaveBuffer& Buffer) override;
  void Reset() override;
  void Close() override;
  void TakeBack(std::uint32_t MostFrames) override;
  std::uint64_t Recoveries() const override { return Counters->Recoveries.load(std::memory_order_relaxed); }
  TWaveDeviceEvents Events() const override { return Counters->Read(); }

  // Writes to ALSA so far (each one batch), for measurements and tests.
  std::uint64_t Writes() const { return Counters->Writes.load(std::memory_order_relaxed); }

 private:
  std::shared_ptr<TAlsaStream> NewStream();
  void Launch(bool LookFirst);
  void LeaveBehind();

  bool IsOpen = false;
  TPcmFormat Format;
  TWaveDeviceListener* Listener = nullptr;
  const std::shared_ptr<TAlsaCounters> Counters;
  std::shared_ptr<TAlsaStream> Stream;  // the current stream; its thread holds it too
  std::thread Thread;                   // the current stream's thread, once launched
};
