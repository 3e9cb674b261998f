// The wave device on ALSA: the "default" PCM, played by a thread of the device's own.
//
// The device thread hands the sound to ALSA in batches of one ALSA period: when ALSA has room for
// a period, it copies queued buffers into a staging block, giving each back with WOM_DONE as soon
// as it is copied (the owner refills it there and then, and queues it again), and writes the
// block with one call. Every write to ALSA costs system calls and wake-ups in the sound library
// and the sound server (through PulseAudio, a few dozen), so few large writes keep playback
// cheap, and the sound is rendered only just before ALSA needs it. Underruns and suspends are
// recovered and counted, and playing goes on. The thread allocates nothing and takes no lock; it
// waits on an atomic counter when it has no buffer, and while ALSA is full it sleeps by the clock
// until ALSA should have room (in poll(2) on a stop descriptor, so that a stop ends the sleep).
// Only the control thread opens, starts, resets and closes the PCM, after the device thread has
// ended.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>

#include "audio/WaveDevice.h"
#include "audio/WaveHeaderQueue.h"

typedef struct _snd_pcm snd_pcm_t;
typedef unsigned long snd_pcm_uframes_t;

class TAlsaWaveDevice final : public TWaveDevice {
 public:
  // How much sound ALSA holds ahead of the speaker, and the period, which is the batch: a third
  // of it (the pulse plugin wants three periods at least), so that a batch is rendered and
  // written while two play. With the four buffers the sound service keeps queued, this stays under
  // the half second a closing window lets play out.
  static constexpr unsigned LatencyMicroseconds = 300000;
  static constexpr unsigned BatchMicroseconds = 100000;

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

  // Writes to ALSA so far (each one batch), for measurements and tests.
  std::uint64_t Writes() const { return WriteCount.load(std::memory_order_relaxed); }

 private:
  void Run();  // the device thread
  std::size_t Stage(std::size_t Bytes);
  bool WriteStaged(std::size_t StagedBytes);
  void SleepForRoom(snd_pcm_uframes_t Missing);
  bool Recover(int Error);
  void WaitForWake(bool NeedBuffer);
  void Wake();
  void StopThread();
  void GiveBack(TWaveHeader* Header);
  void GiveBackQueued();

  snd_pcm_t* Pcm = nullptr;
  TWaveOutProc Proc = nullptr;
  std::uintptr_t Instance = 0;
  unsigned FrameBytes = 0;
  unsigned long Rate = 1;  // frames per second
  int StopFd = -1;  // an eventfd, readable once a stop is requested

  // The batch being handed to ALSA; only the device thread touches it while it runs.
  std::unique_ptr<char[]> Staging;
  snd_pcm_uframes_t BatchFrames = 0;  // ALSA's period
  TWaveHeader* Partial = nullptr;  // a buffer larger than the room left in a batch, copied in part
  std::size_t PartialOffset = 0;

  TWaveHeaderQueue Queue;
  std::thread Thread;
  std::atomic<bool> StopRequested{false};
  std::atomic<bool> FailedFlag{false};
  std::atomic<std::uint32_t> Wakes{0};  // bumped on every Write and stop request
  std::atomic<std::uint64_t> RecoveryCount{0};
  std::atomic<std::uint64_t> WriteCount{0};
};
