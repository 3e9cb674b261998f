// The device layer under WaveOut: a narrow stand-in for the waveOut functions, so that WaveOut
// runs on ALSA (AlsaWaveDevice.h), on a test double, or on another system's backend.
//
// A device plays whole buffers, described by headers, in the order they are queued, and gives each
// one back through its notification routine once it is done with the buffer's bytes.
#pragma once

#include <cstdint>
#include <string>

// The stream format, field for field as the waveOut functions describe PCM.
struct TWaveFormatEx {
  std::uint16_t wFormatTag;       // WAVE_FORMAT_PCM
  std::uint16_t nChannels;        // interleaved, left first
  std::uint32_t nSamplesPerSec;   // frames per second
  std::uint32_t nAvgBytesPerSec;  // nBlockAlign * nSamplesPerSec
  std::uint16_t nBlockAlign;      // bytes per frame
  std::uint16_t wBitsPerSample;   // 16: signed little-endian; 8: unsigned
  std::uint16_t cbSize;           // no extra format bytes: 0
};

inline constexpr std::uint16_t WAVE_FORMAT_PCM = 1;

// One buffer as the device sees it. The owner keeps the header and its bytes alive while queued.
struct TWaveHeader {
  char* lpData;                  // the buffer's bytes
  std::uint32_t dwBufferLength;  // in bytes, a whole number of frames
  std::uint32_t dwLoops;         // kept at 1: every buffer plays once
};

// Messages to the notification routine. Param1 of WOM_DONE is the TWaveHeader* given back.
inline constexpr std::uint32_t WOM_OPEN = 0x3BB;
inline constexpr std::uint32_t WOM_CLOSE = 0x3BC;
inline constexpr std::uint32_t WOM_DONE = 0x3BD;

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
  bool Lost() const { return Losses != Returns; }
};

class TWaveDevice;
using TWaveOutProc = void (*)(TWaveDevice* Device, std::uint32_t Message, std::uintptr_t Instance,
                              std::uintptr_t Param1, std::uintptr_t Param2);

// Outcome of an operation that can fail; Reason is the device layer's own words (for ALSA, the
// text of snd_strerror).
struct [[nodiscard]] TWaveResult {
  bool Ok = true;
  std::string Reason;
  explicit operator bool() const { return Ok; }
};

// Open, Start, Reset and Close belong to one control thread. Write is called by the control thread
// before Start and afterwards from inside the notification routine (the device's own thread).
class TWaveDevice {
 public:
  virtual ~TWaveDevice() = default;

  // Opens the default output with Format. Proc gets WOM_OPEN before Open returns, WOM_DONE for
  // every buffer given back and WOM_CLOSE from Close. The device stays paused until Start.
  virtual TWaveResult Open(const TWaveFormatEx& Format, TWaveOutProc Proc, std::uintptr_t Instance) = 0;

  // Lets the device take the queued buffers and play them.
  virtual void Start() = 0;

  // Queues a buffer behind the ones already queued (at most WaveMaxBuffers in all).
  virtual void Write(TWaveHeader* Header) = 0;

  // Stops playing at once and gives back every queued buffer (WOM_DONE) before it returns.
  // The device is paused again afterwards: Start plays what is queued from then on.
  virtual void Reset() = 0;

  // Resets if needed, closes, then sends WOM_CLOSE.
  virtual void Close() = 0;

  // Underruns and suspends the device recovered from since it was created.
  virtual std::uint64_t Recoveries() const = 0;

  // Losses of the output and returns so far; any thread may ask at any time.
  virtual TWaveDeviceEvents Events() const = 0;
};
