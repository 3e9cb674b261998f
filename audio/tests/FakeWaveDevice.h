// A test double for the wave device: records every call, keeps a copy of each queued buffer's
// bytes, and gives buffers back only when the test says so, on the test's own thread.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "audio/WaveDevice.h"

class TFakeWaveDevice final : public TWaveDevice {
 public:
  struct TWrite {
    TWaveBuffer* Buffer;
    std::vector<char> Bytes;  // as they were when queued
  };

  // Set before Open to make it fail with this reason.
  std::string OpenFailure;

  // "Open", "Start", "Write 2", "Reset", "Close". Buffers are numbered in the order the device
  // first saw them, from 0, for as long as the device lives.
  std::vector<std::string> Calls;
  std::vector<TWrite> Writes;
  std::deque<TWaveBuffer*> Queued;
  bool Started = false;
  std::uint64_t RecoveryCount = 0;
  TPcmFormat Format;

  TWaveResult Open(const TPcmFormat& NewFormat, TWaveDeviceListener& NewListener) override {
    Calls.push_back("Open");
    if (!OpenFailure.empty()) return {false, OpenFailure};
    Format = NewFormat;
    Listener = &NewListener;
    Listener->Opened();
    return {};
  }

  void Start() override {
    Calls.push_back("Start");
    Started = true;
  }

  void Write(TWaveBuffer& Buffer) override {
    Calls.push_back("Write " + std::to_string(NumberOf(Buffer)));
    Writes.push_back({&Buffer, std::vector<char>(Buffer.Bytes, Buffer.Bytes + Buffer.Size)});
    Queued.push_back(&Buffer);
  }

  void Reset() override {
    Calls.push_back("Reset");
    Started = false;
    std::deque<TWaveBuffer*> Back;
    Back.swap(Queued);  // give back only what was queued, even if the owner requeues
    for (TWaveBuffer* Buffer : Back) Done(*Buffer);
  }

  void Close() override {
    Calls.push_back("Close");
    Listener->Closed();
  }

  void TakeBack(std::uint32_t MostFrames) override { Calls.push_back("TakeBack " + std::to_string(MostFrames)); }

  std::uint64_t Recoveries() const override { return RecoveryCount; }
  TWaveDeviceEvents Events() const override { return EventsToReport; }

  TWaveDeviceEvents EventsToReport;  // what Events says

  // The device finished the oldest queued buffer and gives it back.
  void PlayOne() {
    TWaveBuffer* Buffer = Queued.front();
    Queued.pop_front();
    Done(*Buffer);
  }

  void Done(TWaveBuffer& Buffer) { Listener->BufferDone(Buffer); }

  // What a device does for a take-back when nothing has reached its output: every queued buffer
  // comes back unplayed, in order, after the listener hears how many frames that is.
  void TakeBackQueued() {
    std::deque<TWaveBuffer*> Back;
    Back.swap(Queued);
    std::uint64_t Frames = 0;
    for (const TWaveBuffer* Buffer : Back) Frames += Buffer->Size / Format.BytesPerFrame();
    Listener->TakenBack(Frames);
    for (TWaveBuffer* Buffer : Back) Done(*Buffer);
  }

 private:
  std::size_t NumberOf(const TWaveBuffer& Buffer) {
    const auto Found = std::find(Seen.begin(), Seen.end(), &Buffer);
    if (Found != Seen.end()) return static_cast<std::size_t>(Found - Seen.begin());
    Seen.push_back(&Buffer);
    return Seen.size() - 1;
  }

  TWaveDeviceListener* Listener = nullptr;
  std::vector<const TWaveBuffer*> Seen;
};
