// The desktop program: the application, the main window and its message loop.
#pragma once

#include <optional>
#include <string>

// Runs until the window is closed; returns the exit status. SeedText skips the seed dialog.
// Without a display it says so in one line and returns 1.
int RunDesktop(int& Argc, char** Argv, const std::optional<std::string>& SeedText);

// Gives the application its desktop entry's name and its icon, for every window it opens.
void SetDesktopIdentity();
