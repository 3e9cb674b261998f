// SoundOut: the program's sound service. A start/stop pair with a use count over WaveOut, fixed
// to 44100 frames/s, 16-bit stereo and four buffers of 1024 frames, and the fill routine that
// clears each buffer, publishes it as SoundTarget and calls the render hook. No hook: silence.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

#include "audio/WaveDevice.h"
#include "runtime/Method.h"

extern std::int32_t SoundSampleRate;     // 44100 frames per second
extern std::int32_t SoundBufferSamples;  // 2048 int16 samples per buffer, both channels (1024 frames)

// The render hook, called once per buffer after the buffer is cleared; it renders one buffer
// (1024 stereo frames) into SoundTarget. The main thread may clear it while the device thread
// fills, so it is one atomic pointer to a method reference that never changes while installed:
// routine and object are read together. Use SoundSetRenderHook and SoundClearRenderHook.
extern std::atomic<const TMethod<>*> SoundRenderHook;

extern std::int16_t* SoundTarget;  // the buffer being filled; written and read by the filling thread
extern std::int32_t SoundUsers;    // use count, never below 0

// Installs *Hook. The method reference must stay alive and unchanged until the sound is stopped
// (a fill that read the pointer just before a clear may still call through it).
void SoundSetRenderHook(const TMethod<>* Hook);
void SoundClearRenderHook();

// Starts the device on the first use; later calls only count. On failure nothing is counted and
// the result says why.
TWaveResult SoundStart();

// Ends one use; the last one stops the device and frees the buffers. Without a use, nothing.
void SoundStop();

// The fill routine given to WaveOut: Size bytes at Buffer.
void SoundFill(void* Buffer, std::int32_t Size);

// Lets the sound already queued play out before a stop: waits Most, but only while the device
// keeps taking sound. A device that is lost, or that took sound and then nothing for a third of a
// second (a sound server that hangs), plays nothing out, and waiting would only delay the stop.
void SoundPlayOut(std::chrono::milliseconds Most);

// Underruns and suspends the device recovered from.
std::uint64_t SoundRecoveries();

// Losses and returns of the sound device while playing. Any thread; the main thread polls it.
TWaveDeviceEvents SoundDeviceEvents();

// Back to the initial state, with WaveOut reset as well. For tests.
void SoundResetUnit();
