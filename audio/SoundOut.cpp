#include "audio/SoundOut.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "audio/WaveOut.h"
#include "runtime/StreamFormat.h"

std::int32_t SoundSampleRate = TStreamFormat::SampleRate;
std::int32_t SoundBufferSamples = TStreamFormat::BufferSamples;
std::atomic<const TMethod<>*> SoundRenderHook{nullptr};
std::int16_t* SoundTarget = nullptr;
std::uint64_t SoundTargetFrame = 0;
std::int32_t SoundUsers = 0;

namespace {
bool Paused = false;  // the main thread's
}  // namespace

void SoundSetRenderHook(const TMethod<>* Hook) {
  // Release: whoever reads the pointer sees the method reference's routine and object.
  SoundRenderHook.store(Hook, std::memory_order_release);
}

void SoundClearRenderHook() { SoundRenderHook.store(nullptr, std::memory_order_release); }

TWaveResult SoundStart() {
  if (SoundUsers == 0) {
    WaveSetBufferCount(4);
    WaveSetFillRoutines(SoundFill, {});
    WaveInit(SoundSampleRate, TStreamFormat::Channels, TStreamFormat::BitsPerSample,
             SoundBufferSamples / TStreamFormat::Channels);
    Paused = false;
    TWaveResult Started = WaveStart();
    if (!Started) {
      WaveDone();
      return Started;
    }
  }
  SoundUsers += 1;
  return {};
}

void SoundStop() {
  if (SoundUsers <= 0) return;  // no matching SoundStart
  SoundUsers -= 1;
  if (SoundUsers == 0) {
    WaveStop();
    WaveDone();
  }
}

void SoundTakeBack(std::uint32_t MostFrames) {
  if (SoundUsers > 0) WaveTakeBack(MostFrames);
}

void SoundPause() {
  if (SoundUsers <= 0 || Paused) return;
  WavePause();
  Paused = true;
}

void SoundResume(std::uint32_t MostFrames) {
  if (SoundUsers <= 0 || !Paused) return;
  // The buffers queued at the pause were filled then: taken back, so that they are filled again
  // with what is to be heard now.
  WaveTakeBack(MostFrames);
  WaveRestart();
  Paused = false;
}

bool SoundPaused() { return SoundUsers > 0 && Paused; }

void SoundFill(void* Buffer, std::int32_t Size) {
  SoundTarget = static_cast<std::int16_t*>(Buffer);
  SoundTargetFrame = WaveFillPosition;
  std::memset(Buffer, 0, static_cast<std::size_t>(Size / 2) * sizeof(std::int16_t));
  // One read: the routine and object called are always a pair that was installed together.
  if (const TMethod<>* Hook = SoundRenderHook.load(std::memory_order_acquire)) {
    const TMethod<> Copy = *Hook;
    if (Copy) Copy();
  }
}

void SoundPlayOut(std::chrono::milliseconds Most) {
  using TClock = std::chrono::steady_clock;
  constexpr auto Stalled = std::chrono::milliseconds(300);  // batches go to ALSA every 100-200 ms
  constexpr auto Look = std::chrono::milliseconds(10);
  if (SoundPaused()) return;  // nothing queued is to be heard
  const auto Until = TClock::now() + Most;
  TWaveDeviceEvents Events = SoundDeviceEvents();
  std::uint64_t Taken = Events.FramesTaken;
  auto Moved = TClock::now();
  for (auto Now = Moved; Now < Until; Now = TClock::now()) {
    if (Events.Lost() || (Taken != 0 && Now - Moved >= Stalled)) return;
    std::this_thread::sleep_for(std::min<TClock::duration>(Look, Until - Now));
    Events = SoundDeviceEvents();
    if (Events.FramesTaken != Taken) {
      Taken = Events.FramesTaken;
      Moved = TClock::now();
    }
  }
}

std::uint64_t SoundRecoveries() { return WaveRecoveries(); }

TWaveDeviceEvents SoundDeviceEvents() { return WaveDeviceEvents(); }

void SoundResetUnit() {
  WaveResetUnit();
  SoundSampleRate = TStreamFormat::SampleRate;
  SoundBufferSamples = TStreamFormat::BufferSamples;
  SoundRenderHook.store(nullptr);
  SoundTarget = nullptr;
  SoundTargetFrame = 0;
  SoundUsers = 0;
  Paused = false;
}
