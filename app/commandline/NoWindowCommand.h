// Playing the piece without a window: for terminals, SSH sessions and machines without a desktop.
#pragma once

#include <cstdint>
#include <optional>

// Runs the start-up for Seed, plays the piece on the default sound device until a stop signal
// (StopSignals.h) or, with StopAfterFrames, until the sleep timer set with it has faded the piece
// out (SleepTimer.h), then closes as the window does: clears the render hook, lets the queued sound
// play out for 500 ms, stops. Returns the exit status: 0 played and stopped, 1 no sound device
// (reported on stderr with the system's reason). Says on stderr when the device is lost while
// playing and when it is back, and the underruns recovered from, when there were any.
int RunWithoutWindow(std::int32_t Seed, std::optional<std::int64_t> StopAfterFrames = std::nullopt);
