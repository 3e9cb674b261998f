// SoundOut: the program's sound service. A start/stop pair with a use count over WaveOut, fixed
// to the program's stream (runtime/StreamFormat.h) in four buffers, and the fill routine that
// clears each buffer, publishes it as SoundTarget and calls the render hook. No hook: silence.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

#include "audio/WaveDevice.h"
#include "runtime/Method.h"

extern std::int32_t SoundSampleRate;     // TStreamFormat::SampleRate frames per second
extern std::int32_t SoundBufferSamples;  // int16 samples per buffer, both channels: TStreamFormat::BufferSamples

// The render hook, called once per buffer after the buffer is cleared; it renders one buffer
// (SoundBufferSamples / 2 stereo frames) into SoundTarget. The main thread may clear it while the
// device thread fills, so it is one atomic pointer to a method reference that never changes while
// installed: routine and object are read together. Use SoundSetRenderHook and SoundClearRenderHook.
extern std::atomic<const TMethod<>*> SoundRenderHook;

extern std::int16_t* SoundTarget;  // the buffer being filled; written and read by the filling thread
// The stream frame SoundTarget starts at: one buffer after the last, or earlier after a take-back
// (SoundTakeBack), from where the hook's stream goes on.
extern std::uint64_t SoundTargetFrame;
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

// While the sound runs: takes back what the device holds and has not played yet (when it can, and
// no more than MostFrames frames), so that the hook's next buffers, from an earlier
// SoundTargetFrame, are heard at once. Returns at once; the device does it on its own thread.
void SoundTakeBack(std::uint32_t MostFrames);

// While the sound runs: the device stops and drops what it holds (only silence should be left in
// it), and nothing is filled until SoundResume, which plays on from what was filled last, with a
// take-back as above. SoundPaused says whether it is paused.
void SoundPause();
void SoundResume(std::uint32_t MostFrames);
bool SoundPaused();

// The fill routine given to WaveOut: Size bytes at Buffer.
void SoundFill(void* Buffer, std::int32_t Size);

// Lets the sound already queued play out before a stop: waits Most, but only while the device
// keeps taking sound, and not at all while paused. A device that is lost, or that took sound and then nothing for a third of a
// second (a sound server that hangs), plays nothing out, and waiting would only delay the stop.
void SoundPlayOut(std::chrono::milliseconds Most);

// Underruns and suspends the device recovered from.
std::uint64_t SoundRecoveries();

// Losses and returns of the sound device while playing. Any thread; the main thread polls it.
TWaveDeviceEvents SoundDeviceEvents();

// Back to the initial state, with WaveOut reset as well. For tests.
void SoundResetUnit();
