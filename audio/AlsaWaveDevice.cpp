#include "audio/AlsaWaveDevice.h"

#include <alsa/asoundlib.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "audio/AlsaMessages.h"

namespace {

std::chrono::steady_clock::time_point From(std::chrono::milliseconds Wait) {
  return std::chrono::steady_clock::now() + Wait;
}

// Why the device could not be opened. The sound servers' plugins say that nothing listens on the
// server's socket in a network's words ("Connection refused" from the pulse plugin, "Host is
// down" from PipeWire's); what the user needs to hear is that no sound server runs.
std::string OpenFailure(int Error) {
  if (Error == -ECONNREFUSED || Error == -EHOSTDOWN) {
    return std::string("no sound server answers (") + snd_strerror(Error) + ")";
  }
  return snd_strerror(Error);
}

}  // namespace

TAlsaWaveDevice::TAlsaWaveDevice() : Counters(std::make_shared<TAlsaCounters>()) {}

TAlsaWaveDevice::~TAlsaWaveDevice() {
  if (IsOpen) Close();
}

std::shared_ptr<TAlsaStream> TAlsaWaveDevice::NewStream() {
  auto Created = std::make_shared<TAlsaStream>(Format, *Listener, Counters);
  if (const int Error = Created->Init(); Error < 0) return nullptr;
  return Created;
}

// Starts the current stream's thread; it holds the stream as long as it runs.
void TAlsaWaveDevice::Launch(bool LookFirst) {
  Thread = std::thread([Running = Stream, LookFirst] { Running->Run(LookFirst); });
}

TWaveResult TAlsaWaveDevice::Open(const TPcmFormat& NewFormat, TWaveDeviceListener& NewListener) {
  if (IsOpen) return {false, "the device is already open"};
  if (NewFormat.BitsPerSample != 16 && NewFormat.BitsPerSample != 8) {
    return {false, "only 8- and 16-bit samples are supported"};
  }
  if (NewFormat.Channels == 0) return {false, "empty frames"};

  RouteAlsaMessages();
  Format = NewFormat;
  Listener = &NewListener;
  Counters->Clear();
  Stream = NewStream();
  if (!Stream) return {false, std::strerror(errno)};
  Launch(false);
  if (Stream->AwaitOpen(From(OpenWait)) == TAlsaStream::Failed) {
    Thread.join();
    const int Error = Stream->OpenError();
    Stream.reset();
    return {false, OpenFailure(Error)};
  }
  IsOpen = true;
  Listener->Opened();
  return {};
}

void TAlsaWaveDevice::Start() {
  if (!IsOpen) return;
  // After a reset that had to leave its thread inside ALSA, a new thread looks for the device.
  if (!Thread.joinable()) Launch(true);
  Stream->Play();
}

void TAlsaWaveDevice::Write(TWaveBuffer& Buffer) { Stream->Write(Buffer); }

void TAlsaWaveDevice::TakeBack(std::uint32_t MostFrames) {
  if (IsOpen) Stream->TakeBack(MostFrames);  // a stream not started yet takes it when it starts
}

void TAlsaWaveDevice::Reset() {
  if (!IsOpen) return;
  if (!Thread.joinable()) {
    Stream->GiveBackQueued();
    return;
  }
  if (!Stream->Pause(From(StopWait))) LeaveBehind();
}

// The device thread did not answer in time and was left inside ALSA (the buffers are back): the
// device goes on with a stream of its own that has not started, and counts as lost until that
// one finds the device.
void TAlsaWaveDevice::LeaveBehind() {
  Thread.detach();
  Counters->CountLoss(ServerDoesNotAnswer);
  if (auto Fresh = NewStream()) Stream = std::move(Fresh);
}

void TAlsaWaveDevice::Close() {
  if (!IsOpen) return;
  if (!Thread.joinable()) {
    Stream->GiveBackQueued();
  } else if (Stream->End(From(StopWait))) {
    Thread.join();
  } else {
    Thread.detach();  // left inside ALSA; it ends by itself
  }
  Stream.reset();
  IsOpen = false;
  Listener->Closed();
}
