#include "audio/AlsaWaveDevice.h"

#include <alsa/asoundlib.h>

#include <cerrno>
#include <iterator>

namespace {

// Longest sleep in snd_pcm_wait before the device thread looks at a stop request again. Longer
// than an ALSA period (25 ms at 100 ms latency), so that the wait normally ends because a period
// has room, not by timing out: with 20 ms, 40% of the waits timed out for nothing.
constexpr int WaitMilliseconds = 50;

// ALSA keeps the parsed configuration in a global cache that lives until the process ends. It is
// dropped whenever no PCM is open, so that the next open reads the configuration afresh
// (ALSA_CONFIG_PATH may point elsewhere by then) and nothing is left behind at exit.
void ReleaseAlsaConfiguration() { snd_config_update_free_global(); }

}  // namespace

TAlsaWaveDevice::~TAlsaWaveDevice() {
  if (Pcm) Close();
}

TWaveResult TAlsaWaveDevice::Open(const TWaveFormatEx& Format, TWaveOutProc NewProc,
                                  std::uintptr_t NewInstance) {
  if (Pcm) return {false, "the device is already open"};
  snd_pcm_format_t SampleFormat;
  if (Format.wFormatTag != WAVE_FORMAT_PCM) return {false, "not a PCM format"};
  if (Format.wBitsPerSample == 16) {
    SampleFormat = SND_PCM_FORMAT_S16_LE;
  } else if (Format.wBitsPerSample == 8) {
    SampleFormat = SND_PCM_FORMAT_U8;
  } else {
    return {false, "only 8- and 16-bit samples are supported"};
  }
  if (Format.nBlockAlign == 0) return {false, "empty frames"};

  int Error = snd_pcm_open(&Pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
  if (Error >= 0) {
    Error = snd_pcm_set_params(Pcm, SampleFormat, SND_PCM_ACCESS_RW_INTERLEAVED, Format.nChannels,
                               Format.nSamplesPerSec, 1, LatencyMicroseconds);
    if (Error < 0) snd_pcm_close(Pcm);
  }
  if (Error < 0) {
    Pcm = nullptr;
    ReleaseAlsaConfiguration();
    return {false, snd_strerror(Error)};
  }

  Proc = NewProc;
  Instance = NewInstance;
  FrameBytes = Format.nBlockAlign;
  Queue.Clear();
  FailedFlag.store(false, std::memory_order_relaxed);
  Proc(this, WOM_OPEN, Instance, 0, 0);
  return {};
}

void TAlsaWaveDevice::Start() {
  if (!Pcm || Thread.joinable()) return;
  StopRequested.store(false, std::memory_order_relaxed);
  Thread = std::thread([this] { Run(); });
}

void TAlsaWaveDevice::Write(TWaveHeader* Header) {
  // Cannot fail: every header in the system is either here, on the device thread or with the
  // owner, and there are at most Capacity of them.
  Queue.Push(Header);
  Wake();
}

void TAlsaWaveDevice::Reset() {
  if (!Pcm) return;
  StopThread();
  snd_pcm_drop(Pcm);
  snd_pcm_prepare(Pcm);
  FailedFlag.store(false, std::memory_order_relaxed);
}

void TAlsaWaveDevice::Close() {
  if (!Pcm) return;
  StopThread();
  snd_pcm_close(Pcm);
  Pcm = nullptr;
  ReleaseAlsaConfiguration();
  Proc(this, WOM_CLOSE, Instance, 0, 0);
}

void TAlsaWaveDevice::Wake() {
  Wakes.fetch_add(1, std::memory_order_release);
  Wakes.notify_one();
}

// Ends the device thread. The thread gives back every buffer it still has before it ends; if it
// never ran, the queued buffers are given back here, on the control thread.
void TAlsaWaveDevice::StopThread() {
  if (Thread.joinable()) {
    StopRequested.store(true, std::memory_order_release);
    Wake();
    Thread.join();
  } else {
    GiveBackQueued(nullptr);
  }
}

// Gives back Current and what is queued now. Taken out first, so that a header the owner queues
// again from inside the notification stays queued instead of coming back forever.
void TAlsaWaveDevice::GiveBackQueued(TWaveHeader* Current) {
  TWaveHeader* Back[TWaveHeaderQueue::Capacity + 1];
  std::size_t Count = 0;
  if (Current) Back[Count++] = Current;
  while (Count < std::size(Back)) {
    TWaveHeader* Header = Queue.Pop();
    if (!Header) break;
    Back[Count++] = Header;
  }
  for (std::size_t i = 0; i < Count; ++i) GiveBack(Back[i]);
}

void TAlsaWaveDevice::GiveBack(TWaveHeader* Header) {
  Proc(this, WOM_DONE, Instance, reinterpret_cast<std::uintptr_t>(Header), 0);
}

void TAlsaWaveDevice::WaitForWake(bool NeedBuffer) {
  const std::uint32_t Seen = Wakes.load(std::memory_order_acquire);
  // Checked after reading the counter: a Write or stop request made after this point changes the
  // counter, so the wait below cannot miss it.
  if (StopRequested.load(std::memory_order_acquire)) return;
  if (NeedBuffer && !Queue.Empty()) return;
  Wakes.wait(Seen, std::memory_order_acquire);
}

void TAlsaWaveDevice::Run() {
  TWaveHeader* Current = nullptr;  // taken from the queue, not yet all handed to ALSA
  while (!StopRequested.load(std::memory_order_acquire)) {
    if (!Current) Current = Queue.Pop();
    if (!Current || Failed()) {
      // No buffer (the owner stopped requeueing), or a dead device: sleep until told otherwise.
      WaitForWake(!Current);
      continue;
    }
    if (Play(*Current)) {
      TWaveHeader* Done = Current;
      Current = nullptr;
      GiveBack(Done);  // the owner refills it and usually queues it again from in here
    }
  }
  GiveBackQueued(Current);
}

bool TAlsaWaveDevice::Play(const TWaveHeader& Header) {
  const char* Data = Header.lpData;
  snd_pcm_uframes_t Left = Header.dwBufferLength / FrameBytes;
  while (Left > 0) {
    if (StopRequested.load(std::memory_order_acquire)) return false;
    const snd_pcm_sframes_t Written = snd_pcm_writei(Pcm, Data, Left);
    if (Written >= 0) {
      Data += static_cast<std::size_t>(Written) * FrameBytes;
      Left -= static_cast<snd_pcm_uframes_t>(Written);
      continue;
    }
    if (Written == -EAGAIN) {  // ALSA's buffer is full: wait for a period to play out
      snd_pcm_wait(Pcm, WaitMilliseconds);
      continue;
    }
    // An underrun (-EPIPE: the device ran dry, say because a refill was late) or a suspend
    // (-ESTRPIPE) is an expected event: prepare or resume the stream and write the same frames
    // again, so no rendered frame is skipped. -EINTR needs the same retry but is not counted.
    if (Written == -EPIPE || Written == -ESTRPIPE) {
      RecoveryCount.fetch_add(1, std::memory_order_relaxed);
    }
    if (snd_pcm_recover(Pcm, static_cast<int>(Written), 1) < 0) {
      FailedFlag.store(true, std::memory_order_release);
      return false;
    }
  }
  return true;
}
