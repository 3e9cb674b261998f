#include "audio/AlsaWaveDevice.h"

#include <alsa/asoundlib.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <optional>

#include "audio/AlsaMessages.h"

namespace {

// Longest sleep waiting for room before the thread looks again (a stop ends the sleep at once).
constexpr unsigned WaitMilliseconds = 500;
// Added to a sleep for room, so that the thread wakes just after ALSA has made it, not just before.
constexpr unsigned SlackMilliseconds = 2;

// ALSA keeps the parsed configuration in a global cache that lives until the process ends. It is
// dropped whenever no PCM is open, so that the next open reads the configuration afresh
// (ALSA_CONFIG_PATH may point elsewhere by then) and nothing is left behind at exit.
void ReleaseAlsaConfiguration() { snd_config_update_free_global(); }

// The format and sizes: a buffer of about LatencyMicroseconds in periods of about
// BatchMicroseconds. ALSA (and PulseAudio behind its pulse plugin) makes room a period at a time,
// so a period is the batch. Playing starts once the buffer holds all its whole periods.
int Configure(snd_pcm_t* Pcm, snd_pcm_format_t SampleFormat, const TPcmFormat& Format,
              snd_pcm_uframes_t& PeriodFrames) {
  snd_pcm_hw_params_t* Hardware;
  snd_pcm_hw_params_alloca(&Hardware);
  unsigned BufferTime = TAlsaWaveDevice::LatencyMicroseconds, PeriodTime = TAlsaWaveDevice::BatchMicroseconds;
  int Error = snd_pcm_hw_params_any(Pcm, Hardware);
  if (Error >= 0) Error = snd_pcm_hw_params_set_rate_resample(Pcm, Hardware, 1);
  if (Error >= 0) Error = snd_pcm_hw_params_set_access(Pcm, Hardware, SND_PCM_ACCESS_RW_INTERLEAVED);
  if (Error >= 0) Error = snd_pcm_hw_params_set_format(Pcm, Hardware, SampleFormat);
  if (Error >= 0) Error = snd_pcm_hw_params_set_channels(Pcm, Hardware, Format.Channels);
  if (Error >= 0) Error = snd_pcm_hw_params_set_rate(Pcm, Hardware, Format.SampleRate, 0);
  if (Error >= 0) Error = snd_pcm_hw_params_set_buffer_time_near(Pcm, Hardware, &BufferTime, nullptr);
  if (Error >= 0) Error = snd_pcm_hw_params_set_period_time_near(Pcm, Hardware, &PeriodTime, nullptr);
  if (Error >= 0) Error = snd_pcm_hw_params(Pcm, Hardware);
  snd_pcm_uframes_t BufferFrames = 0;
  if (Error >= 0) Error = snd_pcm_get_params(Pcm, &BufferFrames, &PeriodFrames);
  if (Error < 0) return Error;
  if (PeriodFrames == 0 || PeriodFrames > BufferFrames) return -EINVAL;

  snd_pcm_sw_params_t* Software;
  snd_pcm_sw_params_alloca(&Software);
  Error = snd_pcm_sw_params_current(Pcm, Software);
  if (Error >= 0) Error = snd_pcm_sw_params_set_start_threshold(Pcm, Software, BufferFrames / PeriodFrames * PeriodFrames);
  if (Error >= 0) Error = snd_pcm_sw_params(Pcm, Software);
  return Error;
}

}  // namespace

TAlsaWaveDevice::~TAlsaWaveDevice() {
  if (IsOpen) Close();
}

TWaveResult TAlsaWaveDevice::Open(const TPcmFormat& NewFormat, TWaveDeviceListener& NewListener) {
  if (IsOpen) return {false, "the device is already open"};
  if (NewFormat.BitsPerSample != 16 && NewFormat.BitsPerSample != 8) {
    return {false, "only 8- and 16-bit samples are supported"};
  }
  if (NewFormat.Channels == 0) return {false, "empty frames"};

  RouteAlsaMessages();
  Format = NewFormat;
  StagingFrames = 0;  // the first PCM decides the batch
  int Error = OpenPcm();
  if (Error >= 0 && (StopFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) < 0) {
    Error = -errno;
    ClosePcm();
  }
  if (Error < 0) return {false, snd_strerror(Error)};

  IsOpen = true;
  FrameBytes = Format.BytesPerFrame();
  Rate = Format.SampleRate;
  StagingFrames = BatchFrames;
  Staging = std::make_unique<char[]>(StagingFrames * FrameBytes);
  Listener = &NewListener;
  Queue.Clear();
  LossCount.store(0, std::memory_order_relaxed);
  ReturnCount.store(0, std::memory_order_relaxed);
  OutageMicroseconds.store(0, std::memory_order_relaxed);
  LossReason.Store("");
  Listener->Opened();
  return {};
}

// Opens "default" and sets it up for Format: Pcm and BatchFrames on success, nothing left open on
// failure. Called by the control thread in Open and by the device thread when looking for a lost
// device.
int TAlsaWaveDevice::OpenPcm() {
  const snd_pcm_format_t SampleFormat = Format.BitsPerSample == 16 ? SND_PCM_FORMAT_S16_LE : SND_PCM_FORMAT_U8;
  snd_pcm_t* Opened = nullptr;
  snd_pcm_uframes_t PeriodFrames = 0;
  int Error = snd_pcm_open(&Opened, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
  if (Error >= 0) {
    Error = Configure(Opened, SampleFormat, Format, PeriodFrames);
    if (Error < 0) snd_pcm_close(Opened);
  }
  if (Error < 0) {
    ReleaseAlsaConfiguration();
    return Error;
  }
  Pcm = Opened;
  BatchFrames = StagingFrames != 0 ? std::min(PeriodFrames, StagingFrames) : PeriodFrames;
  return 0;
}

// Closes the PCM (ALSA's file plugin writes out what it holds here), if one is open.
void TAlsaWaveDevice::ClosePcm() {
  if (!Pcm) return;
  snd_pcm_close(Pcm);
  Pcm = nullptr;
  ReleaseAlsaConfiguration();
}

void TAlsaWaveDevice::Start() {
  if (!IsOpen || Thread.joinable()) return;
  StopRequested.store(false, std::memory_order_relaxed);
  Thread = std::thread([this] { Run(); });
}

void TAlsaWaveDevice::Write(TWaveBuffer& Buffer) {
  // Cannot fail: every buffer in the system is either here, on the device thread or with the
  // owner, and there are at most Capacity of them.
  Queue.Push(Buffer);
  Wake();
}

void TAlsaWaveDevice::Reset() {
  if (!IsOpen) return;
  StopThread();
  if (Pcm) {  // else the device was lost; the next Start goes on looking for it
    snd_pcm_drop(Pcm);
    snd_pcm_prepare(Pcm);
  }
}

void TAlsaWaveDevice::Close() {
  if (!IsOpen) return;
  StopThread();
  ClosePcm();
  IsOpen = false;
  close(StopFd);
  StopFd = -1;
  Staging.reset();
  StagingFrames = 0;
  Listener->Closed();
}

TWaveDeviceEvents TAlsaWaveDevice::Events() const {
  TWaveDeviceEvents Events;
  // Returns first: a loss is always counted before its return, so Losses read afterwards is at
  // least Returns.
  Events.Returns = ReturnCount.load(std::memory_order_acquire);
  Events.Losses = LossCount.load(std::memory_order_acquire);
  Events.OutageSeconds = static_cast<double>(OutageMicroseconds.load(std::memory_order_relaxed)) / 1e6;
  Events.LossReason = LossReason.Load();
  return Events;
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
    const std::uint64_t One = 1;
    [[maybe_unused]] const auto Written = write(StopFd, &One, sizeof One);  // ends a wait for room
    Wake();                                                                // ends a wait for a buffer
    Thread.join();
    std::uint64_t Count;
    [[maybe_unused]] const auto Read = read(StopFd, &Count, sizeof Count);  // ready for the next Start
  } else {
    GiveBackQueued();
  }
}

// Gives back what is queued now. Taken out first, so that a buffer the owner queues again from
// inside BufferDone stays queued instead of coming back forever.
void TAlsaWaveDevice::GiveBackQueued() {
  TWaveBuffer* Back[TWaveBufferQueue::Capacity];
  std::size_t Count = 0;
  while (Count < std::size(Back)) {
    TWaveBuffer* Buffer = Queue.Pop();
    if (!Buffer) break;
    Back[Count++] = Buffer;
  }
  for (std::size_t i = 0; i < Count; ++i) GiveBack(*Back[i]);
}

void TAlsaWaveDevice::GiveBack(TWaveBuffer& Buffer) { Listener->BufferDone(Buffer); }

void TAlsaWaveDevice::WaitForWake(bool NeedBuffer) {
  const std::uint32_t Seen = Wakes.load(std::memory_order_acquire);
  // Checked after reading the counter: a Write or stop request made after this point changes the
  // counter, so the wait below cannot miss it.
  if (StopRequested.load(std::memory_order_acquire)) return;
  if (NeedBuffer && !Queue.Empty()) return;
  Wakes.wait(Seen, std::memory_order_acquire);
}

void TAlsaWaveDevice::Run() {
  // Room ALSA has left after a batch that went in with one write: known without asking. Asking
  // right after a write would take the pulse plugin's lock just when the sound library's thread
  // has been woken to send the batch on and wants it too.
  std::optional<snd_pcm_uframes_t> RoomAfterWrite;
  while (!StopRequested.load(std::memory_order_acquire)) {
    if (!Pcm) {  // lost: nothing is played, and so nothing rendered, until it is back
      Reconnect();
      continue;
    }
    // Wait for room for a whole batch, then gather it (the buffers are filled again as they are
    // gathered, so the sound is rendered only just before ALSA needs it) and write it at once.
    snd_pcm_uframes_t Room;
    if (RoomAfterWrite) {
      Room = *RoomAfterWrite;
      RoomAfterWrite.reset();
    } else {
      const snd_pcm_sframes_t Avail = snd_pcm_avail_update(Pcm);
      if (Avail < 0) {
        Recover(static_cast<int>(Avail));  // when lost, the loop looks for the device next
        continue;
      }
      Room = static_cast<snd_pcm_uframes_t>(Avail);
      // ALSA starts by itself once its buffer is full; one too full for a batch but below that
      // level is started here.
      if (Room < BatchFrames && snd_pcm_state(Pcm) == SND_PCM_STATE_PREPARED) snd_pcm_start(Pcm);
    }
    if (Room < BatchFrames) {
      SleepForRoom(BatchFrames - Room);
      continue;
    }
    const std::size_t Staged = Stage(BatchFrames * FrameBytes);
    if (Staged == 0) {  // no buffer: the owner stopped requeueing
      WaitForWake(true);
      continue;
    }
    if (WriteStaged(Staged)) RoomAfterWrite = Room - Staged / FrameBytes;
  }
  // Stopping: a buffer copied in part goes back first, then what is queued, in order.
  if (TWaveBuffer* Held = Partial) {
    Partial = nullptr;
    PartialOffset = 0;
    GiveBack(*Held);
  }
  GiveBackQueued();
}

// Copies queued buffers into the batch, up to Bytes, giving each back as soon as it is copied
// whole: the owner refills it and usually queues it again from inside BufferDone, so one
// batch can take more sound than all the owner's buffers hold. A buffer that does not fit whole is
// copied in part and finished in the next batch. Returns the bytes staged.
std::size_t TAlsaWaveDevice::Stage(std::size_t Bytes) {
  std::size_t StagedBytes = 0;
  while (StagedBytes < Bytes) {
    TWaveBuffer* Buffer = Partial ? Partial : Queue.Pop();
    if (!Buffer) break;
    const std::size_t Length = Buffer->Size / FrameBytes * FrameBytes;  // whole frames
    const std::size_t Part = std::min(Length - PartialOffset, Bytes - StagedBytes);
    std::memcpy(Staging.get() + StagedBytes, Buffer->Bytes + PartialOffset, Part);
    StagedBytes += Part;
    if (PartialOffset + Part == Length) {
      Partial = nullptr;
      PartialOffset = 0;
      GiveBack(*Buffer);
    } else {
      Partial = Buffer;
      PartialOffset += Part;
    }
  }
  return StagedBytes;
}

// Writes the first StagedBytes of the batch; ALSA has room for them, so normally with one call.
// When the device is lost, the rest of the batch goes to the device opened in its place. Gives up
// on a stop request. True when one call wrote it all.
bool TAlsaWaveDevice::WriteStaged(std::size_t StagedBytes) {
  std::size_t WrittenBytes = 0;
  int Calls = 0;
  while (WrittenBytes < StagedBytes && !StopRequested.load(std::memory_order_acquire)) {
    const auto Left = static_cast<snd_pcm_uframes_t>((StagedBytes - WrittenBytes) / FrameBytes);
    const snd_pcm_sframes_t Written = snd_pcm_writei(Pcm, Staging.get() + WrittenBytes, Left);
    ++Calls;
    if (Written >= 0) {
      WrittenBytes += static_cast<std::size_t>(Written) * FrameBytes;
      WriteCount.fetch_add(1, std::memory_order_relaxed);
    } else if (Written == -EAGAIN) {
      SleepForRoom(Left);
    } else if (!Recover(static_cast<int>(Written)) && !Reconnect()) {
      return false;
    }
  }
  return Calls == 1 && WrittenBytes == StagedBytes;
}

// An underrun (-EPIPE: the device ran dry, say because a refill was late) or a suspend
// (-ESTRPIPE) is an expected event: prepare or resume the stream and write the same frames again,
// so no rendered frame is skipped. -EINTR needs the same retry. Only recoveries that worked are
// counted. False when ALSA cannot recover: the device is lost then.
bool TAlsaWaveDevice::Recover(int Error) {
  const std::uint64_t MessagesBefore = AlsaMessageCount();
  if (snd_pcm_recover(Pcm, Error, 1) >= 0) {
    if (Error == -EPIPE || Error == -ESTRPIPE) RecoveryCount.fetch_add(1, std::memory_order_relaxed);
    return true;
  }
  Lose(Error, MessagesBefore);
  return false;
}

// Records the loss and closes the PCM. The reason is what ALSA said while failing to recover,
// when it said anything, else the error's own text.
void TAlsaWaveDevice::Lose(int Error, std::uint64_t MessagesBefore) {
  char Reason[ReasonBytes];
  if (AlsaMessageCount() != MessagesBefore) {
    LastAlsaMessage(Reason, sizeof Reason);
  } else {
    std::snprintf(Reason, sizeof Reason, "%s", snd_strerror(Error));
  }
  LossReason.Store(Reason);
  LostAt = std::chrono::steady_clock::now();
  LossCount.fetch_add(1, std::memory_order_release);
  ClosePcm();
}

// Opens the default device again, waiting RetryFirstMilliseconds before the first attempt (a
// server that just went away is rarely back sooner) and doubling the wait after each failure up
// to RetryMostMilliseconds. True once it is open; false when a stop ended the search.
bool TAlsaWaveDevice::Reconnect() {
  unsigned Wait = RetryFirstMilliseconds;
  while (!SleepUnlessStopped(Wait)) {
    if (OpenPcm() >= 0) {
      const auto Outage = std::chrono::steady_clock::now() - LostAt;
      OutageMicroseconds.store(std::chrono::duration_cast<std::chrono::microseconds>(Outage).count(),
                               std::memory_order_relaxed);
      ReturnCount.fetch_add(1, std::memory_order_release);
      return true;
    }
    Wait = std::min(Wait * 2, RetryMostMilliseconds);
  }
  return false;
}

// Sleeps for as long as ALSA takes to play Missing frames, which is when it should have room for
// them, or until a stop is requested. The clock is used instead of ALSA's own wake-up (poll on its
// descriptors) because through the pulse plugin that wake-up comes from inside the sound
// library's thread while it still holds its lock, and the two threads then hand the lock back and
// forth on every period. Waking by the clock costs one wake-up per period and no contention. ALSA
// is asked again after the sleep, so a wake-up a little early only means a second, short sleep.
// As ALSA makes room a period at a time, the clock wakes the thread anywhere in the period after
// the room was made: it writes with one to two periods still to play (100-200 ms), not two.
void TAlsaWaveDevice::SleepForRoom(snd_pcm_uframes_t Missing) {
  SleepUnlessStopped(static_cast<unsigned>(
      std::min<unsigned long>(Missing * 1000 / Rate + SlackMilliseconds, WaitMilliseconds)));
}

// Sleeps for Milliseconds in poll(2) on the stop descriptor. True when a stop is requested.
bool TAlsaWaveDevice::SleepUnlessStopped(unsigned Milliseconds) {
  if (StopRequested.load(std::memory_order_acquire)) return true;
  pollfd Stop{StopFd, POLLIN, 0};
  return poll(&Stop, 1, static_cast<int>(Milliseconds)) > 0 || StopRequested.load(std::memory_order_acquire);
}
