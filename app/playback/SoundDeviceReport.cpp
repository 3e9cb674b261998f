#include "app/playback/SoundDeviceReport.h"

#include <cstdio>
#include <ctime>

#include "audio/SoundOut.h"

namespace {

// How often the windowless player looks at the device's counts and its sleep timer: a loss or a
// return is said, and the end of the timer's fade is acted on, at most this late; the main thread
// wakes only this often.
constexpr long ReportIntervalNanoseconds = 200'000'000;

std::string LossLine(const TWaveDeviceEvents& Events) {
  return "lost the sound device (" + Events.LossReason + "); trying again";
}

std::string ReturnLine(const TWaveDeviceEvents& Events) {
  char Seconds[32];
  std::snprintf(Seconds, sizeof Seconds, "%.1f", Events.OutageSeconds);
  return std::string("the sound device is back after ") + Seconds + " s";
}

}  // namespace

std::vector<std::string> TSoundDeviceReport::Update(const TWaveDeviceEvents& Events) {
  std::vector<std::string> Lines;
  if (Events.Losses < SaidLosses || Events.Returns < SaidReturns) {  // the device was opened again
    SaidLosses = SaidReturns = 0;
  }
  // Losses and returns alternate, a loss first: the next event is a loss when every loss said
  // has been followed by its return.
  for (;;) {
    if (SaidLosses == SaidReturns && SaidLosses < Events.Losses) {
      Lines.push_back(LossLine(Events));
      ++SaidLosses;
    } else if (SaidReturns < SaidLosses && SaidReturns < Events.Returns) {
      Lines.push_back(ReturnLine(Events));
      ++SaidReturns;
    } else {
      return Lines;
    }
  }
}

int WaitForSignalReportingSound(const sigset_t& Signals, const TSleepTimer* Timer) {
  TSoundDeviceReport Report;
  const timespec Interval{0, ReportIntervalNanoseconds};
  for (;;) {
    // Said before the first wait too: a device still opening is said to be looked for at once.
    for (const std::string& Line : Report.Update(SoundDeviceEvents())) {
      std::fprintf(stderr, "veltikan: %s\n", Line.c_str());
    }
    const int Signal = sigtimedwait(&Signals, nullptr, &Interval);
    if (Signal > 0) return Signal;
    if (Timer && Timer->RanOut()) return 0;
  }
}
