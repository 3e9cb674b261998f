#include "audio/AlsaStream.h"

#include <alsa/asoundlib.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string_view>
#include <utility>

#include "audio/AlsaMessages.h"

namespace {

using TClock = std::chrono::steady_clock;

// Longest sleep waiting for room before the thread looks again (a request ends the sleep at once).
constexpr unsigned WaitMilliseconds = 500;
// Added to a sleep for room, so that the thread wakes just after ALSA has made it, not just before.
constexpr unsigned SlackMilliseconds = 2;
// How often the control thread looks again while the device thread runs code of ours past a
// deadline (rendering a buffer, say): it answers within that, or goes into ALSA and can be left.
constexpr auto OwnerCodePoll = std::chrono::milliseconds(5);

// ALSA keeps the parsed configuration, and the plugins' libraries it loaded, in a global cache.
// It is left alone: every open checks the configuration files (those ALSA_CONFIG_PATH names, and
// when each last changed) and reads them again when that changed. Dropping the cache would unload
// the plugins' libraries, and what those keep in their own globals (PipeWire's library does) would
// become memory nobody can free.

// The format and sizes: a buffer of about LatencyMicroseconds in periods of about
// BatchMicroseconds. ALSA (and PulseAudio behind its pulse plugin) makes room a period at a time,
// so a period is the batch. Playing starts once the buffer holds all its whole periods.
int Configure(snd_pcm_t* Pcm, snd_pcm_format_t SampleFormat, const TPcmFormat& Format,
              snd_pcm_uframes_t& BufferFrames, snd_pcm_uframes_t& PeriodFrames) {
  snd_pcm_hw_params_t* Hardware;
  snd_pcm_hw_params_alloca(&Hardware);
  unsigned BufferTime = TAlsaStream::LatencyMicroseconds, PeriodTime = TAlsaStream::BatchMicroseconds;
  int Error = snd_pcm_hw_params_any(Pcm, Hardware);
  if (Error >= 0) Error = snd_pcm_hw_params_set_rate_resample(Pcm, Hardware, 1);
  if (Error >= 0) Error = snd_pcm_hw_params_set_access(Pcm, Hardware, SND_PCM_ACCESS_RW_INTERLEAVED);
  if (Error >= 0) Error = snd_pcm_hw_params_set_format(Pcm, Hardware, SampleFormat);
  if (Error >= 0) Error = snd_pcm_hw_params_set_channels(Pcm, Hardware, Format.Channels);
  if (Error >= 0) Error = snd_pcm_hw_params_set_rate(Pcm, Hardware, Format.SampleRate, 0);
  if (Error >= 0) Error = snd_pcm_hw_params_set_buffer_time_near(Pcm, Hardware, &BufferTime, nullptr);
  if (Error >= 0) Error = snd_pcm_hw_params_set_period_time_near(Pcm, Hardware, &PeriodTime, nullptr);
  if (Error >= 0) Error = snd_pcm_hw_params(Pcm, Hardware);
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

// Whether rewinding the PCM takes back exactly what it has not played: true of a card, whose
// buffer ALSA maps, and of PipeWire's plugin, which takes the sound from ALSA's buffer a cycle at
// a time. Not of a plugin that hands what it is written to its server at once (the pulse plugin,
// which still counts it as rewindable: the server would play both), nor of one not known here.
// PipeWire's plugin names itself in the PCM's description (a tee in front includes its slave's).
bool RewindsExactly(snd_pcm_t* Pcm) {
  if (snd_pcm_type(Pcm) == SND_PCM_TYPE_HW) return true;
  snd_output_t* Description = nullptr;
  if (snd_output_buffer_open(&Description) < 0) return false;
  bool PipeWire = false;
  if (snd_pcm_dump(Pcm, Description) >= 0) {
    char* Text = nullptr;
    const std::size_t Length = snd_output_buffer_string(Description, &Text);
    PipeWire = std::string_view(Text, Length).find("PipeWire") != std::string_view::npos;
  }
  snd_output_close(Description);
  return PipeWire;
}

void Signal(int Fd) {
  const std::uint64_t One = 1;
  [[maybe_unused]] const auto Written = write(Fd, &One, sizeof One);
}

void Drain(int Fd) {
  std::uint64_t Count;
  [[maybe_unused]] const auto Read = read(Fd, &Count, sizeof Count);
}

}  // namespace

void TAlsaCounters::Clear() {
  Recoveries.store(0, std::memory_order_relaxed);
  Writes.store(0, std::memory_order_relaxed);
  FramesTaken.store(0, std::memory_order_relaxed);
  Losses.store(0, std::memory_order_relaxed);
  Returns.store(0, std::memory_order_relaxed);
  OutageMicroseconds.store(0, std::memory_order_relaxed);
  LossReason.Store("");
}

void TAlsaCounters::CountLoss(const char* Reason) {
  LossReason.Store(Reason);
  Losses.fetch_add(1, std::memory_order_release);
}

TWaveDeviceEvents TAlsaCounters::Read() const {
  TWaveDeviceEvents Events;
  // Returns first: a loss is always counted before its return, so Losses read afterwards is at
  // least Returns.
  Events.Returns = Returns.load(std::memory_order_acquire);
  Events.Losses = Losses.load(std::memory_order_acquire);
  Events.OutageSeconds = static_cast<double>(OutageMicroseconds.load(std::memory_order_relaxed)) / 1e6;
  Events.LossReason = LossReason.Load();
  Events.FramesTaken = FramesTaken.load(std::memory_order_relaxed);
  return Events;
}

TAlsaStream::TAlsaStream(const TPcmFormat& Format, TWaveDeviceListener& Listener,
                         std::shared_ptr<TAlsaCounters> Counters)
    : Format(Format),
      Listener(Listener),
      Counters(std::move(Counters)),
      FrameBytes(Format.BytesPerFrame()),
      Rate(Format.SampleRate) {}

TAlsaStream::~TAlsaStream() {
  if (WakeFd >= 0) close(WakeFd);
  if (ReplyFd >= 0) close(ReplyFd);
}

int TAlsaStream::Init() {
  WakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  ReplyFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  return WakeFd < 0 || ReplyFd < 0 ? -errno : 0;
}

// ---------------------------------------------------------------------------------------------
// The control thread's side.

void TAlsaStream::Wake() {
  Wakes.fetch_add(1, std::memory_order_release);
  Wakes.notify_one();  // ends a wait for a buffer or a request
  Signal(WakeFd);      // ends a sleep in poll(2)
}

void TAlsaStream::Write(TWaveBuffer& Buffer) {
  // Cannot fail: every buffer in the system is either here, on the device thread or with the
  // owner, and there are at most Capacity of them.
  Queue.Push(Buffer);
  Wakes.fetch_add(1, std::memory_order_release);
  Wakes.notify_one();
}

// Waits until the device thread replies or Deadline passes.
bool TAlsaStream::AwaitReply(TClock::time_point Deadline) {
  const auto Left = std::chrono::ceil<std::chrono::milliseconds>(Deadline - TClock::now()).count();
  pollfd Reply{ReplyFd, POLLIN, 0};
  const bool Replied = poll(&Reply, 1, static_cast<int>(std::max<decltype(Left)>(Left, 0))) > 0;
  if (Replied) Drain(ReplyFd);
  return Replied;
}

TAlsaStream::TOpenState TAlsaStream::AwaitOpen(TClock::time_point Deadline) {
  for (;;) {
    int State = OpenState.load(std::memory_order_acquire);
    if (State != Opening) return static_cast<TOpenState>(State);
    if (TClock::now() >= Deadline) {
      if (!OpenState.compare_exchange_strong(State, Pending, std::memory_order_acq_rel)) {
        return static_cast<TOpenState>(State);  // it answered just now
      }
      // The owner goes on as with an open device; until the thread's open returns, the device
      // counts as lost, so the user is told why nothing plays.
      Counters->CountLoss(ServerDoesNotAnswer);
      PendingRecorded.store(true, std::memory_order_release);
      PendingRecorded.notify_one();
      return Pending;
    }
    AwaitReply(Deadline);
  }
}

// Waits until Answered() or Deadline; past it, abandons the thread as soon as it is inside ALSA.
// False when abandoned.
template <typename TAnswered>
bool TAlsaStream::AwaitOrAbandon(TClock::time_point Deadline, TAnswered Answered) {
  for (;;) {
    if (Answered()) return true;
    if (TClock::now() < Deadline) {
      AwaitReply(Deadline);
    } else if (Abandon()) {
      return false;
    } else {
      AwaitReply(TClock::now() + OwnerCodePoll);
    }
  }
}

void TAlsaStream::Play() {
  PlayWanted.store(true, std::memory_order_release);
  Wake();
}

void TAlsaStream::TakeBack(std::uint32_t MostFrames) {
  TakeBackMost.store(MostFrames, std::memory_order_relaxed);
  TakeBackRequests.fetch_add(1, std::memory_order_release);
  Wake();
}

bool TAlsaStream::Pause(TClock::time_point Deadline) {
  const std::uint32_t Ticket = PauseRequests.fetch_add(1, std::memory_order_acq_rel) + 1;
  PlayWanted.store(false, std::memory_order_release);
  Wake();
  return AwaitOrAbandon(Deadline, [&] {
    return static_cast<std::int32_t>(Parks.load(std::memory_order_acquire) - Ticket) >= 0 ||
           Finished.load(std::memory_order_acquire);
  });
}

bool TAlsaStream::End(TClock::time_point Deadline) {
  EndWanted.store(true, std::memory_order_release);
  Wake();
  return AwaitOrAbandon(Deadline, [&] { return Finished.load(std::memory_order_acquire); });
}

// Leaves the device thread to ALSA if it is inside it now, and then gives the owner's buffers back
// here. False when the thread runs code of ours: it touches the buffers, so it must be let finish.
bool TAlsaStream::Abandon() {
  int Expected = InAlsa;
  if (!Phase.compare_exchange_strong(Expected, Abandoned, std::memory_order_acq_rel)) return false;
  GiveBackHeld();  // the thread never touches them again; the exchange made its writes visible
  return true;
}

// A buffer copied in part goes back first, then the queue, in order.
void TAlsaStream::GiveBackHeld() {
  GiveBackQueued(std::exchange(Partial, nullptr));
  PartialOffset = 0;
}

// Gives back First (when there is one), then what is queued now. The queue is taken out before
// anything goes back, so that a buffer the owner queues again from inside BufferDone stays queued
// instead of coming back (and being filled) again.
void TAlsaStream::GiveBackQueued(TWaveBuffer* First) {
  TWaveBuffer* Back[TWaveBufferQueue::Capacity + 1];
  std::size_t Count = 0;
  if (First) Back[Count++] = First;
  while (Count < std::size(Back)) {
    TWaveBuffer* Buffer = Queue.Pop();
    if (!Buffer) break;
    Back[Count++] = Buffer;
  }
  for (std::size_t i = 0; i < Count; ++i) Listener.BufferDone(*Back[i]);
}

// ---------------------------------------------------------------------------------------------
// The device thread.

void TAlsaStream::Reply() { Signal(ReplyFd); }

bool TAlsaStream::EnterOwner() {
  int Expected = InAlsa;
  return Phase.compare_exchange_strong(Expected, InOwner, std::memory_order_acq_rel);
}

void TAlsaStream::LeaveOwner() { Phase.store(InAlsa, std::memory_order_release); }

bool TAlsaStream::Asked() const {
  return !PlayWanted.load(std::memory_order_acquire) || EndWanted.load(std::memory_order_acquire) ||
         Phase.load(std::memory_order_acquire) == Abandoned;
}

bool TAlsaStream::TakeBackAsked() const {
  return TakeBackRequests.load(std::memory_order_acquire) != TakeBacksSeen;
}

// What the owner gave that has not reached ALSA: the rest of a buffer copied in part, and the
// queued buffers. Only in the phase InOwner.
std::uint64_t TAlsaStream::UnplayedFramesHeld() const {
  std::uint64_t Frames = 0;
  if (Partial) Frames += (Partial->Size - PartialOffset) / FrameBytes;
  for (std::uint32_t i = 0, Count = Queue.Count(); i < Count; ++i) Frames += Queue.At(i)->Size / FrameBytes;
  return Frames;
}

void TAlsaStream::TakeBackNow() {
  TakeBacksSeen = TakeBackRequests.load(std::memory_order_acquire);
  if (!Pcm) return;  // lost: nothing plays, and the sound given waits where it is
  snd_pcm_sframes_t InAlsa = 0;
  switch (snd_pcm_state(Pcm)) {
    case SND_PCM_STATE_RUNNING:
      // A stream that plays can only be rewound: dropping what a sound server holds would break
      // the sound where it stops and goes on again (see the header).
      if (Rewinds && RewindBack()) return;
      break;
    case SND_PCM_STATE_PREPARED: {  // written and not started yet, or dropped: nothing plays
      const snd_pcm_sframes_t Room = snd_pcm_avail(Pcm);
      if (Room < 0) return;
      InAlsa = static_cast<snd_pcm_sframes_t>(BufferFrames) - std::min<snd_pcm_sframes_t>(Room, BufferFrames);
      break;
    }
    default:
      return;  // an underrun or a suspend: the next write recovers it, and nothing is taken back
  }
  if (!EnterOwner()) return;
  const std::uint64_t Unplayed = static_cast<std::uint64_t>(InAlsa) + UnplayedFramesHeld();
  LeaveOwner();
  if (Unplayed == 0 || Unplayed > TakeBackMost.load(std::memory_order_relaxed)) return;
  if (InAlsa > 0) {
    DropPcm();
    StartAfterTakeBack = true;
  }
  GiveBackUnplayed(Unplayed);
}

// Where ALSA keeps what it has not played in its own buffer until the output takes it (a card,
// PipeWire's plugin), rewinding takes it back exactly, and the stream plays on without a pause
// from what is written next: only what the output has taken already is still heard, and the last
// RewindMarginFrames, which keep the output playing while the first batch is made and written
// (PipeWire takes a cycle of about 1024 frames at a time; one that finds nothing plays silence
// and counts an underrun). True when it took anything back.
bool TAlsaStream::RewindBack() {
  // What ALSA knows of the output's position dates from the last call that asked: asked afresh,
  // or the rewind would reach into what the output has taken since.
  if (snd_pcm_avail_update(Pcm) < 0) return false;
  const snd_pcm_sframes_t Rewindable = snd_pcm_rewindable(Pcm) - static_cast<snd_pcm_sframes_t>(RewindMarginFrames);
  if (Rewindable <= 0 || !EnterOwner()) return false;
  const std::uint64_t Held = UnplayedFramesHeld();
  LeaveOwner();
  const std::uint64_t Most = TakeBackMost.load(std::memory_order_relaxed);
  if (Held >= Most) return false;
  const auto Wanted = static_cast<snd_pcm_uframes_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(Rewindable), Most - Held));
  const snd_pcm_sframes_t Rewound = snd_pcm_rewind(Pcm, Wanted);
  if (Rewound <= 0) return false;
  StartAfterTakeBack = true;
  GiveBackUnplayed(static_cast<std::uint64_t>(Rewound) + Held);
  return true;
}

// Tells the owner Frames of what it gave will not be heard, and gives back the buffers.
void TAlsaStream::GiveBackUnplayed(std::uint64_t Frames) {
  // The owner's buffers did not move while this thread was in ALSA: only it queues them now.
  if (!EnterOwner()) return;  // abandoned meanwhile: the control thread gave them back
  Listener.TakenBack(Frames);
  GiveBackHeld();
  LeaveOwner();
}

void TAlsaStream::Run(bool LookFirst) {
  if (LookFirst) {
    LostAt = TClock::now();  // the owner has counted the loss
  } else if (!OpenFirst()) {
    Finished.store(true, std::memory_order_release);
    Reply();
    return;
  }
  bool Played = false;
  for (;;) {
    const std::uint32_t Seen = Wakes.load(std::memory_order_acquire);
    if (EndWanted.load(std::memory_order_acquire) || Phase.load(std::memory_order_acquire) == Abandoned) break;
    if (PlayWanted.load(std::memory_order_acquire)) {
      PlayWhileAsked();
      Played = true;
      continue;
    }
    // Paused: every pause request is answered with the buffers given back, then what ALSA still
    // holds is dropped (which may wait on the server: the owner is not kept waiting for it).
    const std::uint32_t Ticket = PauseRequests.load(std::memory_order_acquire);
    if (Parks.load(std::memory_order_relaxed) != Ticket) {
      GiveBackEverything();
      Parks.store(Ticket, std::memory_order_release);
      Reply();
    }
    if (Played) {
      DropPcm();
      Played = false;
      continue;
    }
    Drain(WakeFd);
    Wakes.wait(Seen, std::memory_order_acquire);
  }
  GiveBackEverything();
  ClosePcm();  // ALSA's file plugin writes out what it holds here
  Finished.store(true, std::memory_order_release);
  Reply();
}

// Opens the PCM and tells the control thread how it went. False when it failed while the control
// thread was still waiting: the stream ends. When the control thread stopped waiting first, the
// device counts as lost from the start of the open, and playing looks for it if this open failed.
bool TAlsaStream::OpenFirst() {
  const auto Started = TClock::now();
  const int Error = OpenPcm();
  if (Error < 0) FirstError = Error;
  int State = Opening;
  if (OpenState.compare_exchange_strong(State, Error >= 0 ? Opened : Failed, std::memory_order_acq_rel)) {
    Reply();
    return Error >= 0;
  }
  PendingRecorded.wait(false, std::memory_order_acquire);
  LostAt = Started;
  if (Error >= 0) CountReturn();
  return true;
}

void TAlsaStream::GiveBackEverything() {
  if (!EnterOwner()) return;  // abandoned: the control thread gave them back
  GiveBackHeld();
  LeaveOwner();
}

void TAlsaStream::WaitForBuffer() {
  const std::uint32_t Seen = Wakes.load(std::memory_order_acquire);
  // Checked after reading the counter: a Write or request made after this point changes the
  // counter, so the wait below cannot miss it.
  if (Asked()) return;
  if (!Queue.Empty()) return;
  Wakes.wait(Seen, std::memory_order_acquire);
}

void TAlsaStream::PlayWhileAsked() {
  Drain(WakeFd);  // a request already answered
  // After a batch that went in with one write, the room ALSA has left is RoomLeft: known without
  // asking. Asking right after a write would take the pulse plugin's lock just when the sound
  // library's thread has been woken to send the batch on and wants it too.
  bool RoomKnown = false;
  while (!Asked()) {
    if (TakeBackAsked()) {
      TakeBackNow();
      RoomKnown = false;
      continue;
    }
    if (!Pcm) {  // lost: nothing is played, and so nothing rendered, until it is back
      Reconnect();
      continue;
    }
    // Wait for room for a whole batch, then gather it (the buffers are filled again as they are
    // gathered, so the sound is rendered only just before ALSA needs it) and write it at once.
    snd_pcm_uframes_t Room;
    if (RoomKnown) {
      Room = RoomLeft;
      RoomKnown = false;
    } else {
      const snd_pcm_sframes_t Avail = snd_pcm_avail_update(Pcm);
      if (Avail < 0) {
        Recover(static_cast<int>(Avail));  // when lost, the loop looks for the device next
        continue;
      }
      Room = static_cast<snd_pcm_uframes_t>(Avail);
      NoteRoom(Room);
      // ALSA starts by itself once its buffer is full; one too full for a batch but below that
      // level is started here.
      if (Room < BatchFrames && snd_pcm_state(Pcm) == SND_PCM_STATE_PREPARED) snd_pcm_start(Pcm);
    }
    if (Room < BatchFrames) {
      SleepForRoom(BatchFrames - Room, true);
      continue;
    }
    // Right after a take-back a short batch goes first, so that the sound given again reaches the
    // output at once: a rewound PCM has only its margin left to play, and a dropped one starts on
    // that batch. The batches after it fill the buffer up at once.
    const bool Short = std::exchange(StartAfterTakeBack, false);
    const bool StartNow = Short && snd_pcm_state(Pcm) == SND_PCM_STATE_PREPARED;
    const std::size_t Staged = Stage((Short ? FirstBatchFrames() : BatchFrames) * FrameBytes);
    if (Staged == 0) {  // no buffer: the owner stopped requeueing
      WaitForBuffer();
      continue;
    }
    RoomLeft = Room;
    RoomKnown = WriteStaged(Staged);
    if (StartNow && snd_pcm_state(Pcm) == SND_PCM_STATE_PREPARED) snd_pcm_start(Pcm);
  }
}

// A quarter of a batch (25 ms): rendered in a moment, and long enough for the next batch to be
// rendered and written before it has played.
snd_pcm_uframes_t TAlsaStream::FirstBatchFrames() const { return std::max<snd_pcm_uframes_t>(BatchFrames / 4, 1); }

// Copies queued buffers into the batch, up to Bytes, giving each back as soon as it is copied
// whole: the owner refills it and usually queues it again from inside BufferDone, so one
// batch can take more sound than all the owner's buffers hold. A buffer that does not fit whole is
// copied in part and finished in the next batch. Returns the bytes staged.
std::size_t TAlsaStream::Stage(std::size_t Bytes) {
  if (!EnterOwner()) return 0;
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
      Listener.BufferDone(*Buffer);
    } else {
      Partial = Buffer;
      PartialOffset += Part;
    }
  }
  LeaveOwner();
  return StagedBytes;
}

// Writes the first StagedBytes of the batch; ALSA has room for them, so normally with one call.
// When the device is lost, the rest of the batch goes to the device opened in its place. Gives up
// on a request. True when one call wrote it all.
bool TAlsaStream::WriteStaged(std::size_t StagedBytes) {
  std::size_t WrittenBytes = 0;
  int Calls = 0;
  while (WrittenBytes < StagedBytes && !Asked()) {
    const auto Left = static_cast<snd_pcm_uframes_t>((StagedBytes - WrittenBytes) / FrameBytes);
    const snd_pcm_sframes_t Written = snd_pcm_writei(Pcm, Staging.get() + WrittenBytes, Left);
    ++Calls;
    if (Written >= 0) {
      const auto Frames = static_cast<snd_pcm_uframes_t>(Written);
      WrittenBytes += Frames * FrameBytes;
      Counters->Writes.fetch_add(1, std::memory_order_relaxed);
      if (Frames > 0) {
        Recovering = false;
        RoomLeft = RoomLeft > Frames ? RoomLeft - Frames : 0;
        Counters->FramesTaken.fetch_add(Frames, std::memory_order_relaxed);
      }
    } else if (Written == -EAGAIN) {
      SleepForRoom(Left);
    } else if (!Recover(static_cast<int>(Written)) && !Reconnect()) {
      return false;
    }
  }
  return Calls == 1 && WrittenBytes == StagedBytes;
}

// An underrun seen earlier counts once ALSA has played something after it: it has more room now
// than the latest write left.
void TAlsaStream::NoteRoom(snd_pcm_uframes_t Room) {
  if (UnconfirmedUnderrun && Room > RoomLeft) {
    UnconfirmedUnderrun = false;
    Counters->Recoveries.fetch_add(1, std::memory_order_relaxed);
  }
}

// An underrun (-EPIPE: the device ran dry, say because a refill was late) or a suspend
// (-ESTRPIPE) is an expected event: prepare or resume the stream and write the same frames again,
// so no rendered frame is skipped. -EINTR needs the same retry. A PCM that fails again before
// taking a frame since the last recovery is not recovering: it is lost. False when lost.
bool TAlsaStream::Recover(int Error) {
  char Reason[TAlsaCounters::ReasonBytes];
  if (Recovering) {
    std::snprintf(Reason, sizeof Reason, "%s, again right after recovering", snd_strerror(Error));
    Lose(Reason);
    return false;
  }
  const std::uint64_t MessagesBefore = AlsaMessageCount();
  if (snd_pcm_recover(Pcm, Error, 1) >= 0) {
    Recovering = true;
    if (Error == -EPIPE || Error == -ESTRPIPE) UnconfirmedUnderrun = true;
    RoomLeft = BufferFrames;  // the buffer is empty now; only room beyond that shows sound played
    return true;
  }
  // What ALSA said while failing to recover, when it said anything, else the error's own text.
  if (AlsaMessageCount() != MessagesBefore) {
    LastAlsaMessage(Reason, sizeof Reason);
  } else {
    std::snprintf(Reason, sizeof Reason, "%s", snd_strerror(Error));
  }
  Lose(Reason);
  return false;
}

// Records the loss, for Reason, and closes the PCM.
void TAlsaStream::Lose(const char* Reason) {
  Recovering = false;
  UnconfirmedUnderrun = false;
  LostAt = TClock::now();
  Counters->CountLoss(Reason);
  ClosePcm();
}

void TAlsaStream::CountReturn() {
  const auto Outage = TClock::now() - LostAt;
  Counters->OutageMicroseconds.store(std::chrono::duration_cast<std::chrono::microseconds>(Outage).count(),
                                     std::memory_order_relaxed);
  Counters->Returns.fetch_add(1, std::memory_order_release);
}

// Opens the default device again, waiting RetryFirstMilliseconds before the first attempt (a
// server that just went away is rarely back sooner) and doubling the wait after each failure up
// to RetryMostMilliseconds. True once it is open; false when a request ended the search.
bool TAlsaStream::Reconnect() {
  unsigned Wait = RetryFirstMilliseconds;
  bool Found = false;
  while (!Found && !SleepUnlessAsked(Wait)) {
    Found = OpenPcm() >= 0;
    Wait = std::min(Wait * 2, RetryMostMilliseconds);
  }
  if (Found) CountReturn();
  return Found;
}

// Opens "default" and sets it up for the format: Pcm, BufferFrames and BatchFrames on success,
// nothing left open on failure. The first PCM decides the size of a batch; a device opened again
// with a longer period gets batches of that size.
int TAlsaStream::OpenPcm() {
  const snd_pcm_format_t SampleFormat = Format.BitsPerSample == 16 ? SND_PCM_FORMAT_S16_LE : SND_PCM_FORMAT_U8;
  snd_pcm_t* Opened = nullptr;
  snd_pcm_uframes_t Buffer = 0, Period = 0;
  int Error = snd_pcm_open(&Opened, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
  if (Error >= 0) {
    Error = Configure(Opened, SampleFormat, Format, Buffer, Period);
    if (Error < 0) snd_pcm_close(Opened);
  }
  if (Error < 0) return Error;
  if (!Staging) {
    StagingFrames = Period;
    Staging = std::make_unique<char[]>(StagingFrames * FrameBytes);
  }
  Pcm = Opened;
  Rewinds = RewindsExactly(Opened);
  BufferFrames = Buffer;
  BatchFrames = std::min(Period, StagingFrames);
  Recovering = false;
  UnconfirmedUnderrun = false;
  RoomLeft = BufferFrames;
  return 0;
}

void TAlsaStream::ClosePcm() {
  if (!Pcm) return;
  snd_pcm_close(Pcm);
  Pcm = nullptr;
}

// Paused: what ALSA still holds is not played, and the PCM is ready to start again.
void TAlsaStream::DropPcm() {
  if (!Pcm) return;
  snd_pcm_drop(Pcm);
  snd_pcm_prepare(Pcm);
  RoomLeft = BufferFrames;
}

// Sleeps for as long as ALSA takes to play Missing frames, which is when it should have room for
// them, or until a request comes. The clock is used instead of ALSA's own wake-up (poll on its
// descriptors) because through the pulse plugin that wake-up comes from inside the sound
// library's thread while it still holds its lock, and the two threads then hand the lock back and
// forth on every period. Waking by the clock costs one wake-up per period and no contention. ALSA
// is asked again after the sleep, so a wake-up a little early only means a second, short sleep.
// As ALSA makes room a period at a time, the clock wakes the thread anywhere in the period after
// the room was made: it writes with one to two periods still to play (100-200 ms), not two.
void TAlsaStream::SleepForRoom(snd_pcm_uframes_t Missing, bool TakeBackToo) {
  SleepUnlessAsked(static_cast<unsigned>(std::min<unsigned long>(Missing * 1000 / Rate + SlackMilliseconds, WaitMilliseconds)),
                   TakeBackToo);
}

// Sleeps for Milliseconds in poll(2) on the wake-up descriptor. True when a request came (a
// take-back only when TakeBackToo).
bool TAlsaStream::SleepUnlessAsked(unsigned Milliseconds, bool TakeBackToo) {
  const auto Until = TClock::now() + std::chrono::milliseconds(Milliseconds);
  for (;;) {
    if (Asked() || (TakeBackToo && TakeBackAsked())) return true;
    const auto Left = std::chrono::ceil<std::chrono::milliseconds>(Until - TClock::now()).count();
    if (Left <= 0) return false;
    pollfd Wake{WakeFd, POLLIN, 0};
    if (poll(&Wake, 1, static_cast<int>(Left)) > 0) Drain(WakeFd);  // a request, or one answered already
  }
}
