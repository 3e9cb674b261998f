// What the program says when the sound device is lost while playing and when it is back: one
// line per event, from the device layer's counts, on the thread that asks (never the device's).
#pragma once

#include <signal.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/playback/SleepTimer.h"
#include "audio/WaveDevice.h"

class TSoundDeviceReport {
 public:
  // The lines for the events since the previous call (or since the sound started), in the order
  // they happened: "lost the sound device (reason); trying again", "the sound device is back
  // after 2.4 s". Events of the same kind that came between two calls are said with the latest
  // reason or outage.
  std::vector<std::string> Update(const TWaveDeviceEvents& Events);

 private:
  std::uint32_t SaidLosses = 0;
  std::uint32_t SaidReturns = 0;
};

// Waits until one of Signals arrives (blocked in every thread), saying on standard error what
// happens to the sound device meanwhile; returns the signal. With a Timer, also ends when it has
// run out (TSleepTimer::RanOut), and returns 0 then.
int WaitForSignalReportingSound(const sigset_t& Signals, const TSleepTimer* Timer = nullptr);
