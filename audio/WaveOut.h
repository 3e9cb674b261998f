// WaveOut: plays an endless PCM stream on the default output device from a small set of equal
// buffers (2..16). All buffers are filled and queued at start; each buffer the device gives back
// is refilled by the user's fill routine and queued again, on the device's thread.
//
// One instance, held in unit globals. Call order: WaveSetBufferCount and WaveSetFillRoutines
// (before WaveInit), WaveInit, WaveStart, ..., WaveStop, WaveDone.
#pragma once

#include <atomic>
#include <cstdint>

#include "audio/WaveDevice.h"
#include "runtime/Method.h"

// The stream format as the unit keeps it, in the shape of the platform's wave API; WaveStart hands
// the device its plain TPcmFormat.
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

// One buffer's header, in the same shape; header i goes to the device as a TWaveBuffer of its own.
struct TWaveHeader {
  char* lpData;                  // the buffer's bytes
  std::uint32_t dwBufferLength;  // in bytes, a whole number of frames
  std::uint32_t dwLoops;         // kept at 1: every buffer plays once
};

// The messages WaveOutProc takes: the device's Opened, BufferDone (Param1 is then the
// TWaveHeader* of the buffer given back) and Closed.
inline constexpr std::uint32_t WOM_OPEN = 0x3BB;
inline constexpr std::uint32_t WOM_CLOSE = 0x3BC;
inline constexpr std::uint32_t WOM_DONE = 0x3BD;

// Fill routines get a buffer and its size in bytes and must write the whole buffer.
using TWaveFillProc = void (*)(void* Buffer, std::int32_t Size);
using TWaveFillMethod = TMethod<void*, std::int32_t>;

extern bool WaveInitialised;              // buffers exist (between WaveInit and WaveDone)
extern std::int32_t WaveBufferCount;      // 2..16
extern TWaveDevice* WaveHandle;           // the open device, nullptr when none
extern TWaveHeader WaveHeaders[WaveMaxBuffers];  // the first WaveBufferCount are used
extern std::atomic<bool> WaveStopping;    // set while stopping: buffers given back stay out
extern TWaveFormatEx WaveFormat;
extern std::int32_t WaveBufferBytes;      // size of each buffer
extern std::atomic<bool> WaveDeviceOpen;  // between the device's WOM_OPEN and WOM_CLOSE
extern TWaveFillProc WaveFillProc;        // used when set
extern TWaveFillMethod WaveFillMethod;    // used when set and WaveFillProc is not
// The stream frame the next fill starts at: counted from 0 at WaveStart, moved back by a
// take-back. The fill routine reads it as the first frame of the buffer it fills. Written only
// on the thread that fills.
extern std::uint64_t WaveFillPosition;

// N limited to 2..16; ignored while initialised.
void WaveSetBufferCount(std::int32_t N);

// Either may be empty; with both empty buffers are queued with the bytes they hold.
void WaveSetFillRoutines(TWaveFillProc Proc, TWaveFillMethod Method);

// Sets the format and allocates WaveBufferCount zeroed buffers of FramesPerBuffer frames.
// Ignored while initialised.
void WaveInit(std::int32_t SampleRate, std::int32_t Channels, std::int32_t BitsPerSample,
              std::int32_t FramesPerBuffer);

// Opens the device, fills every buffer and queues them, then lets the device play. Reports a
// device that cannot be opened (nothing is filled then).
TWaveResult WaveStart();

// Stops the device (buffers it gives back are not requeued) and closes it.
void WaveStop();

// While playing: takes back what the device holds and has not played (at most MostFrames frames),
// so that the fills from WaveFillPosition on are heard next. See TWaveDevice::TakeBack.
void WaveTakeBack(std::uint32_t MostFrames);

// While playing: the device stops at once, drops what it holds, and its buffers are filled again
// and queued; WaveRestart plays them. Nothing wakes while paused.
void WavePause();
void WaveRestart();

// Stops first if the device is open, then frees the buffers.
void WaveDone();

// The device's notifications, as messages: WOM_OPEN, WOM_DONE (Param1 = the header), WOM_CLOSE.
void WaveOutProc(TWaveDevice* Device, std::uint32_t Message, std::uintptr_t Instance,
                 std::uintptr_t Param1, std::uintptr_t Param2);

// Underruns and suspends recovered by the device layer in use.
std::uint64_t WaveRecoveries();

// Losses and returns of the output of the device layer in use, since it was opened.
TWaveDeviceEvents WaveDeviceEvents();

// The device layer WaveStart opens; nullptr selects ALSA (the default). Only while stopped.
void WaveSetDevice(TWaveDevice* Device);

// Back to the initial state: the device is stopped and closed, the buffers are freed, every
// global takes its initial value and the ALSA device layer is selected. For tests.
void WaveResetUnit();
