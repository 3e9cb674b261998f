// The wave device on ALSA: the "default" PCM, played by a thread of the device's own.
//
// The device thread takes queued buffers in order, writes each to ALSA (non-blocking, waiting for
// room with snd_pcm_wait) and gives it back with WOM_DONE as soon as ALSA holds all its frames.
// Underruns and suspends are recovered and counted, and playing goes on. The thread allocates
// nothing and takes no lock; it waits only when it has no buffer, on an atomic counter. Only the
// control thread opens, starts, resets and closes the PCM, after the device thread has ended.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "audio/WaveDevice.h"
#include "audio/WaveHeaderQueue.h"

typedef struct _snd_pcm snd_pcm_t;

class TAlsaWaveDevice final : public TWaveDevice {
 public:
  // How much sound ALSA itself holds ahead of the speaker: enough to cover one refill of a
  // buffer on the device thread, which writes nothing while it fills.
  static constexpr unsigned LatencyMicroseconds = 100000;

  TAlsaWaveDevice() = default;
  ~TAlsaWaveDevice() override;
  TAlsaWaveDevice(const TAlsaWaveDevice&) = delete;
  TAlsaWaveDevice& operator=(const TAlsaWaveDevice&) = delete;

  TWaveResult Open(const TWaveFormatEx& Format, TWaveOutProc Proc, std::uintptr_t Instance) override;
  void Start() override;
  void Write(TWaveHeader* Header) override;
  void Reset() override;
  void Close() override;
  std::uint64_t Recoveries() const override { return RecoveryCount.load(std::memory_order_relaxed); }

  // True once ALSA reported an error it cannot recover from (the device is gone, for instance);
  // the device thread then holds its buffers until Reset or Close.
  bool Failed() const { return FailedFlag.load(std::memory_order_acquire); }

 private:
  void Run();                     // the device thread
  bool Play(const TWaveHeader&);  // false when stopped or failed before all frames were written
  void WaitForWake(bool NeedBuffer);
  void Wake();
  void StopThread();
  void GiveBack(TWaveHeader* Header);
  void GiveBackQueued(TWaveHeader* Current);

  snd_pcm_t* Pcm = nullptr;
  TWaveOutProc Proc = nullptr;
  std::uintptr_t Instance = 0;
  unsigned FrameBytes = 0;

  TWaveHeaderQueue Queue;
  std::thread Thread;
  std::atomic<bool> StopRequested{false};
  std::atomic<bool> FailedFlag{false};
  std::atomic<std::uint32_t> Wakes{0};  // bumped on every Write and stop request
  std::atomic<std::uint64_t> RecoveryCount{0};
};
