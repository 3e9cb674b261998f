// The desktop program: the application, the main window and its message loop.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Runs until the window is closed; returns the exit status. SeedText skips the seed dialog;
// StopAfterFrames sets the sleep timer from the start. Without a display it says so in one line
// and returns 1.
int RunDesktop(int& Argc, char** Argv, const std::optional<std::string>& SeedText,
               std::optional<std::int64_t> StopAfterFrames = std::nullopt);

// Gives the application its desktop entry's name and its icon, for every window it opens.
void SetDesktopIdentity();
