#include "audio/WaveOut.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "audio/AlsaWaveDevice.h"

bool WaveInitialised = false;
std::int32_t WaveBufferCount = 2;
TWaveDevice* WaveHandle = nullptr;
TWaveHeader WaveHeaders[WaveMaxBuffers] = {};
std::atomic<bool> WaveStopping{false};
TWaveFormatEx WaveFormat = {};
std::int32_t WaveBufferBytes = 0;
std::atomic<bool> WaveDeviceOpen{false};
TWaveFillProc WaveFillProc = nullptr;
TWaveFillMethod WaveFillMethod;
std::uint64_t WaveFillPosition = 0;

namespace {

std::unique_ptr<char[]> Blocks[WaveMaxBuffers];  // the buffers' bytes, owned here
TWaveDevice* ChosenDevice = nullptr;             // nullptr: ALSA

// Header i as the device sees it. Written from the header just before it is queued (while the
// buffer is with the owner), so the headers stay what the unit goes by.
TWaveBuffer DeviceBuffers[WaveMaxBuffers];

TWaveBuffer& DeviceBufferOf(const TWaveHeader& Header) {
  TWaveBuffer& Buffer = DeviceBuffers[&Header - WaveHeaders];
  Buffer.Bytes = Header.lpData;
  Buffer.Size = Header.dwBufferLength;
  return Buffer;
}

// Hands the device's notifications to WaveOutProc as its messages.
class TWaveOutListener final : public TWaveDeviceListener {
 public:
  TWaveDevice* Device = nullptr;  // the device opened with this listener; requeues go there

  void Opened() override { WaveOutProc(Device, WOM_OPEN, 0, 0, 0); }
  void BufferDone(TWaveBuffer& Buffer) override {
    TWaveHeader* Header = &WaveHeaders[&Buffer - DeviceBuffers];
    WaveOutProc(Device, WOM_DONE, 0, reinterpret_cast<std::uintptr_t>(Header), 0);
  }
  void Closed() override { WaveOutProc(Device, WOM_CLOSE, 0, 0, 0); }
  void TakenBack(std::uint64_t Frames) override { WaveFillPosition -= Frames; }
};

TWaveOutListener Listener;

TPcmFormat PcmFormatOf(const TWaveFormatEx& Format) {
  TPcmFormat Pcm;
  Pcm.SampleRate = Format.nSamplesPerSec;
  Pcm.Channels = Format.nChannels;
  Pcm.BitsPerSample = Format.wBitsPerSample;
  return Pcm;
}

TWaveDevice& DeviceLayer() {
  if (ChosenDevice) return *ChosenDevice;
  static TAlsaWaveDevice Alsa;
  return Alsa;
}

void FillBuffer(const TWaveHeader& Header) {
  if (WaveFillProc) {
    WaveFillProc(Header.lpData, WaveBufferBytes);
  } else if (WaveFillMethod) {
    WaveFillMethod(Header.lpData, WaveBufferBytes);
  }
  WaveFillPosition += static_cast<std::uint32_t>(WaveBufferBytes) / WaveFormat.nBlockAlign;
}

}  // namespace

void WaveSetBufferCount(std::int32_t N) {
  if (WaveInitialised) return;
  WaveBufferCount = std::max(std::min(N, WaveMaxBuffers), 2);
}

void WaveSetFillRoutines(TWaveFillProc Proc, TWaveFillMethod Method) {
  WaveFillProc = Proc;
  WaveFillMethod = Method;
}

void WaveInit(std::int32_t SampleRate, std::int32_t Channels, std::int32_t BitsPerSample,
              std::int32_t FramesPerBuffer) {
  if (WaveInitialised) return;  // the buffers may be queued: never replace them under the device
  WaveStopping.store(false, std::memory_order_relaxed);
  WaveFormat = {};
  WaveFormat.wFormatTag = WAVE_FORMAT_PCM;
  WaveFormat.nChannels = static_cast<std::uint16_t>(Channels);
  WaveFormat.nSamplesPerSec = static_cast<std::uint32_t>(SampleRate);
  WaveFormat.wBitsPerSample = static_cast<std::uint16_t>(BitsPerSample);
  WaveFormat.cbSize = 0;
  WaveFormat.nBlockAlign = static_cast<std::uint16_t>((BitsPerSample / 8) * Channels);
  WaveFormat.nAvgBytesPerSec = WaveFormat.nBlockAlign * WaveFormat.nSamplesPerSec;
  WaveBufferBytes = WaveFormat.nBlockAlign * FramesPerBuffer;
  for (int i = 0; i < WaveBufferCount; ++i) {
    Blocks[i] = std::make_unique<char[]>(static_cast<std::size_t>(WaveBufferBytes));
    WaveHeaders[i] = {};
    WaveHeaders[i].lpData = Blocks[i].get();
    WaveHeaders[i].dwBufferLength = static_cast<std::uint32_t>(WaveBufferBytes);
    WaveHeaders[i].dwLoops = 1;
  }
  WaveInitialised = true;
}

TWaveResult WaveStart() {
  if (!WaveInitialised) return {false, "the wave buffers are not initialised"};
  if (WaveHandle) return {false, "already playing"};  // its buffers are queued: leave them be
  WaveStopping.store(false, std::memory_order_release);
  TWaveDevice& Device = DeviceLayer();
  Listener.Device = &Device;  // before the device thread exists, which reads it
  TWaveResult Opened = Device.Open(PcmFormatOf(WaveFormat), Listener);
  if (!Opened) return Opened;
  WaveHandle = &Device;
  WaveFillPosition = 0;
  // Priming: every buffer is filled, and all are queued, before the device may play one. Until
  // Start no buffer can come back, so no refill on the device thread can overlap a priming fill
  // (the fill routine need not be re-entrant), and the queue holds the buffers in fill order.
  // The stream is the same as filling each buffer just before queuing it.
  for (int i = 0; i < WaveBufferCount; ++i) FillBuffer(WaveHeaders[i]);
  for (int i = 0; i < WaveBufferCount; ++i) Device.Write(DeviceBufferOf(WaveHeaders[i]));
  Device.Start();
  return Opened;
}

void WaveOutProc(TWaveDevice* Device, std::uint32_t Message, std::uintptr_t /*Instance*/,
                 std::uintptr_t Param1, std::uintptr_t /*Param2*/) {
  switch (Message) {
    case WOM_OPEN:
      WaveDeviceOpen.store(true, std::memory_order_release);
      break;
    case WOM_CLOSE:
      WaveDeviceOpen.store(false, std::memory_order_release);
      break;
    case WOM_DONE: {
      auto* Header = reinterpret_cast<TWaveHeader*>(Param1);
      if (WaveStopping.load(std::memory_order_acquire) || !Header) break;
      FillBuffer(*Header);
      Device->Write(DeviceBufferOf(*Header));
      break;
    }
    default:
      break;
  }
}

void WaveStop() {
  if (!WaveInitialised) return;
  WaveStopping.store(true, std::memory_order_release);
  if (!WaveHandle) return;  // never opened
  WaveHandle->Reset();      // every buffer comes back; WaveOutProc requeues none
  WaveHandle->Close();
  WaveHandle = nullptr;
}

void WaveDone() {
  if (!WaveInitialised) return;
  if (WaveDeviceOpen.load(std::memory_order_acquire)) WaveStop();
  for (int i = 0; i < WaveMaxBuffers; ++i) {
    Blocks[i].reset();
    WaveHeaders[i].lpData = nullptr;
  }
  WaveInitialised = false;
}

void WaveTakeBack(std::uint32_t MostFrames) {
  if (WaveHandle) WaveHandle->TakeBack(MostFrames);
}

void WavePause() {
  if (WaveHandle) WaveHandle->Reset();  // the buffers come back and are queued again, filled
}

void WaveRestart() {
  if (WaveHandle) WaveHandle->Start();
}

std::uint64_t WaveRecoveries() { return DeviceLayer().Recoveries(); }

TWaveDeviceEvents WaveDeviceEvents() { return DeviceLayer().Events(); }

void WaveSetDevice(TWaveDevice* Device) { ChosenDevice = Device; }

void WaveResetUnit() {
  WaveDone();
  WaveInitialised = false;
  WaveBufferCount = 2;
  WaveHandle = nullptr;
  for (TWaveHeader& Header : WaveHeaders) Header = {};
  for (TWaveBuffer& Buffer : DeviceBuffers) Buffer = {};
  Listener.Device = nullptr;
  WaveStopping.store(false);
  WaveFormat = {};
  WaveBufferBytes = 0;
  WaveDeviceOpen.store(false);
  WaveFillProc = nullptr;
  WaveFillMethod = {};
  WaveFillPosition = 0;
  ChosenDevice = nullptr;
}
