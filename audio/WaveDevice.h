// The device layer under WaveOut: a narrow output device, so that WaveOut runs on ALSA
// (AlsaWaveDevice.h), on a test double, or on another system's backend.
//
// A device plays whole buffers in the order they are queued, and gives each one back to its
// listener once it is done with the buffer's bytes.
#pragma once

#include <cstdint>
#include <string>

// Interleaved PCM, left channel first: 16-bit samples are signed little-endian, 8-bit unsigned.
struct TPcmFormat {
  std::uint32_t SampleRate = 0;  // frames per second
  std::uint16_t Channels = 0;
  std::uint16_t BitsPerSample = 0;  // 8 or 16

  unsigned BytesPerFrame() const { return BitsPerSample / 8u * Channels; }
};

// One buffer as the device sees it. The owner keeps the buffer and its bytes alive while queued.
struct TWaveBuffer {
  char* Bytes = nullptr;
  std::uint32_t Size = 0;  // in bytes, a whole number of frames
};

// The most buffers a device has queued at once.
inline constexpr int WaveMaxBuffers = 16;

// What happened to the output while playing, counted since the device was opened: each time it
// was lost (and the device began to look for it) and each time it was found again. Losses is
// Returns + 1 while the device is looking.
struct TWaveDeviceEvents {
  std::uint32_t Losses = 0;
  std::uint32_t Returns = 0;
  std::string LossReason;      // why the latest loss happened, in the device layer's words
  double OutageSeconds = 0;    // from the latest loss that ended to the device's return
  std::uint64_t FramesTaken = 0;  // frames the output has accepted, all its losses together
  bool Lost() const { return Losses != Returns; }
};

// Outcome of an operation that can fail; Reason is the device layer's own words (for ALSA, the
// text of snd_strerror).
struct [[nodiscard]] TWaveResult {
  bool Ok = true;
  std::string Reason;
  explicit operator bool() const { return Ok; }
};

// What a device tells its owner. BufferDone runs on the device's own thread while it plays, and
// on the control thread inside Reset or Close when the device thread is not running.
class TWaveDeviceListener {
 public:
  virtual void Opened() = 0;                        // from inside Open, before it returns
  virtual void BufferDone(TWaveBuffer& Buffer) = 0;  // the device is done with Buffer's bytes
  virtual void Closed() = 0;                        // from inside Close, last of all
  // From the device's thread, before the buffers of a take-back come back: the last Frames frames
  // written were not played and never will be.
  virtual void TakenBack(std::uint64_t Frames) = 0;

 protected:
  ~TWaveDeviceListener() = default;
};

// Open, Start, Reset and Close belong to one control thread. Write has one producer at a time:
// the control thread while the device thread is not running (before Start, or after Reset or
// Close have ended it), and otherwise the device thread itself, from inside BufferDone. Starting
// and ending the device thread order the two, so a device may rely on a single producer.
class TWaveDevice {
 public:
  virtual ~TWaveDevice() = default;

  // Opens the default output with Format. Listener hears Opened before Open returns, BufferDone
  // for every buffer given back and Closed from Close. The device stays paused until Start.
  virtual TWaveResult Open(const TPcmFormat& Format, TWaveDeviceListener& Listener) = 0;

  // Lets the device take the queued buffers and play them.
  virtual void Start() = 0;

  // Queues Buffer behind the ones already queued (at most WaveMaxBuffers in all).
  virtual void Write(TWaveBuffer& Buffer) = 0;

  // Stops playing at once and gives back every queued buffer before it returns. The device is
  // paused again afterwards: Start plays what is queued from then on.
  virtual void Reset() = 0;

  // Resets if needed, closes, then tells the listener Closed.
  virtual void Close() = 0;

  // Asks the device to take back, soon and on its own thread, what it was given and has not
  // played yet, and to play on from the first frame not heard: the listener hears TakenBack with
  // the frames given up, then gets every queued buffer back (BufferDone, in order), and what is
  // queued from then on plays next. Nothing is taken back when that would be more than MostFrames,
  // or when the output cannot give sound back; the request then changes nothing. Returns at once.
  // A device that never takes back may keep this default.
  virtual void TakeBack(std::uint32_t /*MostFrames*/) {}

  // Underruns and suspends the device recovered from since it was created.
  virtual std::uint64_t Recoveries() const = 0;

  // Losses of the output and returns so far; any thread may ask at any time.
  virtual TWaveDeviceEvents Events() const = 0;
};
