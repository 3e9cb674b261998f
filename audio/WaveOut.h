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

// Stops first if the device is open, then frees the buffers.
void WaveDone();

// The device's notification routine: WOM_OPEN, WOM_DONE (Param1 = the header), WOM_CLOSE.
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
