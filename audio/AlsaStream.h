// One opening of ALSA's "default" PCM, from the device's Open to its Close: the PCM, the device
// thread that opens and plays it, and what that thread and the control thread tell each other.
//
// Every call into ALSA happens on the device thread, because any of them can wait on the sound
// server without bound (through the pulse plugin, opening a frozen server's PCM waits about 30 s;
// starting, preparing and dropping wait for the server's answer with no limit at all). The
// control thread only asks (play, pause, end) and waits for the answer with a deadline. When the
// deadline passes while the thread is inside ALSA, the control thread abandons the stream: it
// takes back the owner's buffers itself and leaves. The thread, whenever ALSA returns, finds
// itself abandoned and ends without touching anything of the owner's (its buffers, its
// listener); what it touches is in this object, which it shares.
//
// The line between the two: the device thread calls ALSA in the phase InAlsa and touches the
// owner's buffers and listener only in the phase InOwner, entered with a compare-and-swap from
// InAlsa. Abandoning is the control thread's compare-and-swap from InAlsa to Abandoned, so at any
// moment exactly one thread owns the buffers.
//
// Playing: the thread hands the sound to ALSA in batches of one ALSA period. When ALSA has room
// for a period, it copies queued buffers into a staging block, giving each back (BufferDone) as
// soon as it is copied (the owner refills it and queues it again), and writes the block with one
// call. Few large writes keep playback cheap (every write costs system calls and wake-ups in the
// sound library and the sound server), and the sound is rendered only just before ALSA needs it.
// Between batches the thread sleeps by the clock, in poll(2) on a wake-up descriptor, so that a
// request ends the sleep at once.
//
// Taking back: on the owner's request the thread takes back what it holds unplayed, tells the
// owner how many frames it gave that will not be heard, and gives back the buffer copied in part
// and the queued ones, which the owner fills again from the first frame not heard. Where ALSA
// keeps the sound in its own buffer until the output takes it (a card, PipeWire's plugin), a
// rewind takes back what ALSA holds too, and the stream plays on without a break. The pulse plugin
// hands what it is written to its server at once; the only way to take that back is to drop it
// all and start again, and the server then plays a cycle of its sink late, or silent: the sound
// breaks where it stops, which is heard as a click. So there what ALSA holds plays on, and only
// what has not reached it is taken back. A stream that has not started yet (a device that
// rested) is dropped and started again on a short first batch: nothing of it was playing.
//
// Losing the device: a PCM that fails in a way recovery cannot mend (the sound server went away,
// the device was unplugged) is lost, and so is one that "recovers" and fails again before taking
// a single frame: PipeWire's own plugin, once its server is gone, reports an underrun on every
// call while recovering from it always succeeds. The thread closes a lost PCM and opens "default"
// again, first after RetryFirstMilliseconds and then at doubling intervals, sleeping in the same
// poll(2). Nothing is given back meanwhile, so the owner renders nothing and the piece waits; the
// new PCM gets what the lost one did not take, then the buffers in order.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "audio/SharedText.h"
#include "audio/WaveBufferQueue.h"
#include "audio/WaveDevice.h"

typedef struct _snd_pcm snd_pcm_t;
typedef unsigned long snd_pcm_uframes_t;

// What happened to the output, counted from the device's Open on; shared by the device and
// every stream it starts, so that any thread can read it at any time.
struct TAlsaCounters {
  std::atomic<std::uint64_t> Recoveries{0};
  std::atomic<std::uint64_t> Writes{0};
  std::atomic<std::uint64_t> FramesTaken{0};
  // The reason is stored before Losses is counted, the outage before Returns (release), so a
  // reader that sees a count sees what goes with it.
  std::atomic<std::uint32_t> Losses{0};
  std::atomic<std::uint32_t> Returns{0};
  static constexpr std::size_t ReasonBytes = 192;
  TSharedText<ReasonBytes> LossReason;
  std::atomic<std::int64_t> OutageMicroseconds{0};

  void Clear();
  void CountLoss(const char* Reason);
  TWaveDeviceEvents Read() const;
};

// The words for a server that did not answer in time, instead of whatever ALSA said last.
inline constexpr const char* ServerDoesNotAnswer = "the sound server does not answer";

class TAlsaStream {
 public:
  // Buffer and period of the PCM: see TAlsaWaveDevice.
  static constexpr unsigned LatencyMicroseconds = 300000;
  static constexpr unsigned BatchMicroseconds = 100000;
  static constexpr unsigned RetryFirstMilliseconds = 100;
  static constexpr unsigned RetryMostMilliseconds = 800;
  // What a rewind leaves in ALSA's buffer (see RewindBack): 23 ms.
  static constexpr unsigned RewindMarginFrames = 1024;

  enum TOpenState : int { Opening, Opened, Failed, Pending };

  TAlsaStream(const TPcmFormat& Format, TWaveDeviceListener& Listener, std::shared_ptr<TAlsaCounters> Counters);
  ~TAlsaStream();
  TAlsaStream(const TAlsaStream&) = delete;
  TAlsaStream& operator=(const TAlsaStream&) = delete;

  // Creates the descriptors; 0 or -errno. Before Run.
  int Init();

  // The device thread: opens the PCM (or, when LookFirst, looks for it as for a lost one), then
  // plays while asked to, until asked to end or abandoned.
  void Run(bool LookFirst);

  // --- The control thread's side.

  // Waits for the first open's outcome until Deadline. When it passes first, the open is left
  // pending: the device counts as lost ("the sound server does not answer") until the thread's
  // open succeeds. Returns Opened, Failed (OpenError says why) or Pending.
  TOpenState AwaitOpen(std::chrono::steady_clock::time_point Deadline);
  int OpenError() const { return FirstError; }

  // Queues Buffer for the device thread (see TWaveDevice::Write for who may call it).
  void Write(TWaveBuffer& Buffer);

  void Play();
  // Asks the thread to take back what it holds unplayed, at most MostFrames frames (see above).
  void TakeBack(std::uint32_t MostFrames);
  // Asks the thread to stop playing, give every buffer back and drop what ALSA holds. True once it
  // gave them back; false when the deadline passed while it was inside ALSA: the stream is then
  // abandoned and the buffers were given back here.
  bool Pause(std::chrono::steady_clock::time_point Deadline);
  // Asks the thread to give every buffer back, close the PCM and end. True once it has ended
  // (join it); false when abandoned as above (detach it).
  bool End(std::chrono::steady_clock::time_point Deadline);

  // Gives back the queued buffers on the control thread, for a stream whose thread never ran.
  void GiveBackQueued(TWaveBuffer* First = nullptr);

 private:
  enum TPhase : int { InAlsa, InOwner, Abandoned };

  // Device thread.
  bool OpenFirst();
  void PlayWhileAsked();
  bool Asked() const;
  bool TakeBackAsked() const;
  void TakeBackNow();
  bool RewindBack();
  void GiveBackUnplayed(std::uint64_t Frames);
  std::uint64_t UnplayedFramesHeld() const;
  snd_pcm_uframes_t FirstBatchFrames() const;
  std::size_t Stage(std::size_t Bytes);
  bool WriteStaged(std::size_t StagedBytes);
  void NoteRoom(snd_pcm_uframes_t Room);
  void SleepForRoom(snd_pcm_uframes_t Missing, bool TakeBackToo = false);
  bool SleepUnlessAsked(unsigned Milliseconds, bool TakeBackToo = false);
  bool Recover(int Error);
  void Lose(const char* Reason);
  void CountReturn();
  bool Reconnect();
  int OpenPcm();
  void ClosePcm();
  void DropPcm();
  void WaitForBuffer();
  bool EnterOwner();
  void LeaveOwner();
  void GiveBackEverything();
  void GiveBackHeld();
  void Reply();

  // Control thread.
  void Wake();
  bool AwaitReply(std::chrono::steady_clock::time_point Deadline);
  template <typename TAnswered>
  bool AwaitOrAbandon(std::chrono::steady_clock::time_point Deadline, TAnswered Answered);
  bool Abandon();

  const TPcmFormat Format;
  TWaveDeviceListener& Listener;  // only in the phase InOwner (or from the control thread)
  const std::shared_ptr<TAlsaCounters> Counters;
  const unsigned FrameBytes;
  const unsigned long Rate;

  // Requests, from the control thread.
  std::atomic<bool> PlayWanted{false};
  std::atomic<bool> EndWanted{false};
  std::atomic<std::uint32_t> PauseRequests{0};
  std::atomic<std::uint32_t> TakeBackRequests{0};
  std::atomic<std::uint32_t> TakeBackMost{0};  // stored before TakeBackRequests is counted
  std::atomic<std::uint32_t> Wakes{0};  // bumped on every Write and request
  int WakeFd = -1;  // an eventfd, readable after a pause or end request: ends the thread's sleeps

  // Answers, from the device thread.
  std::atomic<int> OpenState{Opening};
  std::atomic<bool> PendingRecorded{false};  // the control thread has counted the pending open
  int FirstError = 0;  // written before OpenState becomes Failed
  std::atomic<std::uint32_t> Parks{0};  // the latest pause request answered (buffers given back)
  std::atomic<bool> Finished{false};
  int ReplyFd = -1;  // an eventfd, readable after any of the above changed
  std::atomic<int> Phase{InAlsa};

  // The device thread's own.
  snd_pcm_t* Pcm = nullptr;  // nullptr while a lost device is being looked for
  snd_pcm_uframes_t BufferFrames = 0;
  snd_pcm_uframes_t BatchFrames = 0;  // ALSA's period, at most StagingFrames
  std::unique_ptr<char[]> Staging;  // the batch; sized by the first PCM
  snd_pcm_uframes_t StagingFrames = 0;
  TWaveBuffer* Partial = nullptr;  // a buffer larger than the room left in a batch, copied in part
  std::size_t PartialOffset = 0;
  // Recovery bookkeeping: an underrun counts once sound flowed after it; a second recoverable
  // error before any frame was taken since the last recovery means the PCM is lost.
  bool Recovering = false;          // a recovery happened and no frame was taken since
  bool UnconfirmedUnderrun = false;  // recovered, and ALSA has not yet played anything since
  snd_pcm_uframes_t RoomLeft = 0;    // room ALSA had after the latest write (exact after one call)
  std::chrono::steady_clock::time_point LostAt;
  std::uint32_t TakeBacksSeen = 0;  // take-back requests handled
  bool StartAfterTakeBack = false;  // the next batch is short and starts ALSA
  bool Rewinds = false;  // the PCM takes back by rewinding (see RewindBack)

  TWaveBufferQueue Queue;  // one producer at a time, see TWaveDevice; popped only InOwner
};
