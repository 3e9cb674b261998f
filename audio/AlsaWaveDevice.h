// The wave device on ALSA: the "default" PCM, played by a thread of the device's own.
//
// The device thread hands the sound to ALSA in batches of one ALSA period: when ALSA has room for
// a period, it copies queued buffers into a staging block, giving each back (BufferDone) as soon
// as it is copied (the owner refills it there and then, and queues it again), and writes the
// block with one call. Every write to ALSA costs system calls and wake-ups in the sound library
// and the sound server (through PulseAudio, a few dozen), so few large writes keep playback
// cheap, and the sound is rendered only just before ALSA needs it. Underruns and suspends are
// recovered and counted, and playing goes on. The thread allocates nothing and takes no lock; it
// waits on an atomic counter when it has no buffer, and while ALSA is full it sleeps by the clock
// until ALSA should have room (in poll(2) on a stop descriptor, so that a stop ends the sleep).
//
// A PCM that fails in a way recovery cannot mend (the sound server went away, the device was
// unplugged) is lost: the device thread closes it and opens "default" again, first after
// RetryFirstMilliseconds and then at doubling intervals up to RetryMostMilliseconds, sleeping in
// the same poll(2) so that a stop ends the search at once. Nothing is given back meanwhile, so
// the owner renders nothing and the piece waits; the new PCM gets the batch the lost one did not
// take, then the buffers in order. What the lost PCM still held is gone. Opening allocates inside
// ALSA; that happens only while there is no sound to keep up with. Losses and returns are counted
// (Events) for the control thread to report.
//
// The control thread opens, starts, resets and closes; it touches the PCM only while the device
// thread is not running (before Start, and after Reset or Close have ended it).
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>

#include "audio/SharedText.h"
#include "audio/WaveDevice.h"
#include "audio/WaveBufferQueue.h"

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

  // Intervals between attempts to open a lost device again: short at first, so that a sound
  // server that restarts is found within a fraction of a second, and never longer than
  // RetryMostMilliseconds, so that sound comes back well within a second of the device's return.
  // A failed attempt through PulseAudio costs a few milliseconds.
  static constexpr unsigned RetryFirstMilliseconds = 100;
  static constexpr unsigned RetryMostMilliseconds = 800;

  TAlsaWaveDevice() = default;
  ~TAlsaWaveDevice() override;
  TAlsaWaveDevice(const TAlsaWaveDevice&) = delete;
  TAlsaWaveDevice& operator=(const TAlsaWaveDevice&) = delete;

  TWaveResult Open(const TPcmFormat& Format, TWaveDeviceListener& Listener) override;
  void Start() override;
  void Write(TWaveBuffer& Buffer) override;
  void Reset() override;
  void Close() override;
  std::uint64_t Recoveries() const override { return RecoveryCount.load(std::memory_order_relaxed); }
  TWaveDeviceEvents Events() const override;

  // Writes to ALSA so far (each one batch), for measurements and tests.
  std::uint64_t Writes() const { return WriteCount.load(std::memory_order_relaxed); }

 private:
  void Run();  // the device thread
  std::size_t Stage(std::size_t Bytes);
  bool WriteStaged(std::size_t StagedBytes);
  void SleepForRoom(snd_pcm_uframes_t Missing);
  bool SleepUnlessStopped(unsigned Milliseconds);
  bool Recover(int Error);
  void Lose(int Error, std::uint64_t MessagesBefore);
  bool Reconnect();
  int OpenPcm();
  void ClosePcm();
  void WaitForWake(bool NeedBuffer);
  void Wake();
  void StopThread();
  void GiveBack(TWaveBuffer& Buffer);
  void GiveBackQueued();

  bool IsOpen = false;      // between Open and Close; the control thread's
  snd_pcm_t* Pcm = nullptr;  // nullptr while a lost device is being looked for
  TPcmFormat Format;
  TWaveDeviceListener* Listener = nullptr;
  unsigned FrameBytes = 0;
  unsigned long Rate = 1;  // frames per second
  int StopFd = -1;  // an eventfd, readable once a stop is requested

  // The batch being handed to ALSA; only the device thread touches it while it runs. Its size is
  // fixed at Open; a device opened again with a longer period gets batches of this size.
  std::unique_ptr<char[]> Staging;
  snd_pcm_uframes_t StagingFrames = 0;
  snd_pcm_uframes_t BatchFrames = 0;  // ALSA's period, at most StagingFrames
  TWaveBuffer* Partial = nullptr;  // a buffer larger than the room left in a batch, copied in part
  std::size_t PartialOffset = 0;

  TWaveBufferQueue Queue;  // one producer at a time, see TWaveDevice
  std::thread Thread;
  std::atomic<bool> StopRequested{false};
  std::atomic<std::uint32_t> Wakes{0};  // bumped on every Write and stop request
  std::atomic<std::uint64_t> RecoveryCount{0};
  std::atomic<std::uint64_t> WriteCount{0};

  // Losses and returns. The reason is stored before Losses is counted, the outage before Returns
  // (release), so a reader that sees a count sees what goes with it.
  std::atomic<std::uint32_t> LossCount{0};
  std::atomic<std::uint32_t> ReturnCount{0};
  static constexpr std::size_t ReasonBytes = 192;
  TSharedText<ReasonBytes> LossReason;
  std::atomic<std::int64_t> OutageMicroseconds{0};
  std::chrono::steady_clock::time_point LostAt;  // the device thread's
};
