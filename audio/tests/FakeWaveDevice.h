// A test double for the wave device: records every call, keeps a copy of each queued buffer's
// bytes, and gives buffers back only when the test says so, on the test's own thread.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "audio/WaveDevice.h"

class TFakeWaveDevice final : public TWaveDevice {
 public:
  struct TWrite {
    TWaveHeader* Header;
    std::vector<char> Bytes;  // as they were when queued
  };

  // Set before Open to make it fail with this reason.
  std::string OpenFailure;

  std::vector<std::string> Calls;  // "Open", "Start", "Write 2" (header index), "Reset", "Close"
  std::vector<TWrite> Writes;
  std::deque<TWaveHeader*> Queued;
  bool Started = false;
  std::uint64_t RecoveryCount = 0;
  const TWaveHeader* FirstHeader = nullptr;  // to name headers by index in Calls

  TWaveResult Open(const TWaveFormatEx& NewFormat, TWaveOutProc NewProc,
                   std::uintptr_t NewInstance) override {
    Calls.push_back("Open");
    if (!OpenFailure.empty()) return {false, OpenFailure};
    Format = NewFormat;
    Proc = NewProc;
    Instance = NewInstance;
    Proc(this, WOM_OPEN, Instance, 0, 0);
    return {};
  }

  void Start() override {
    Calls.push_back("Start");
    Started = true;
  }

  void Write(TWaveHeader* Header) override {
    Calls.push_back("Write " + std::to_string(FirstHeader ? Header - FirstHeader : 0));
    Writes.push_back({Header, std::vector<char>(Header->lpData, Header->lpData + Header->dwBufferLength)});
    Queued.push_back(Header);
  }

  void Reset() override {
    Calls.push_back("Reset");
    Started = false;
    std::deque<TWaveHeader*> Back;
    Back.swap(Queued);  // give back only what was queued, even if the owner requeues
    for (TWaveHeader* Header : Back) Done(Header);
  }

  void Close() override {
    Calls.push_back("Close");
    Proc(this, WOM_CLOSE, Instance, 0, 0);
  }

  std::uint64_t Recoveries() const override { return RecoveryCount; }
  TWaveDeviceEvents Events() const override { return EventsToReport; }

  TWaveDeviceEvents EventsToReport;  // what Events says

  // The device finished the oldest queued buffer and gives it back.
  void PlayOne() {
    TWaveHeader* Header = Queued.front();
    Queued.pop_front();
    Done(Header);
  }

  void Done(TWaveHeader* Header) {
    Proc(this, WOM_DONE, Instance, reinterpret_cast<std::uintptr_t>(Header), 0);
  }

  TWaveFormatEx Format = {};

 private:
  TWaveOutProc Proc = nullptr;
  std::uintptr_t Instance = 0;
};
