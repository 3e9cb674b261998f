#include "audio/SoundOut.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "audio/WaveOut.h"

std::int32_t SoundSampleRate = 44100;
std::int32_t SoundBufferSamples = 2048;
std::atomic<const TMethod<>*> SoundRenderHook{nullptr};
std::int16_t* SoundTarget = nullptr;
std::int32_t SoundUsers = 0;

void SoundSetRenderHook(const TMethod<>* Hook) {
  // Release: whoever reads the pointer sees the method reference's routine and object.
  SoundRenderHook.store(Hook, std::memory_order_release);
}

void SoundClearRenderHook() { SoundRenderHook.store(nullptr, std::memory_order_release); }

TWaveResult SoundStart() {
  if (SoundUsers == 0) {
    WaveSetBufferCount(4);
    WaveSetFillRoutines(SoundFill, {});
    WaveInit(SoundSampleRate, 2, 16, SoundBufferSamples / 2);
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

void SoundFill(void* Buffer, std::int32_t Size) {
  SoundTarget = static_cast<std::int16_t*>(Buffer);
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
  SoundSampleRate = 44100;
  SoundBufferSamples = 2048;
  SoundRenderHook.store(nullptr);
  SoundTarget = nullptr;
  SoundUsers = 0;
}
