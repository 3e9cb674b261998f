// The window's context menu (right click, or the Menu key) and its keyboard shortcuts, which work
// without opening it: another number, a random one, save the piece, copy the number, pause and
// resume.
#pragma once

#include <functional>

class QWidget;
class TPlayerControl;

// Texts the user sees.
extern const char* const AnotherNumberText;  // Ctrl+N
extern const char* const RandomNumberText;   // Ctrl+R
extern const char* const SavePieceText;      // Ctrl+S
extern const char* const CopyNumberText;     // Ctrl+C
extern const char* const PauseText;          // Space, while playing
extern const char* const ResumeText;         // Space, while paused or stopped

// Adds the actions to Window (its context menu lists them). AskForAnotherNumber runs the seed
// dialog and plays what is typed.
void AddWindowMenu(QWidget& Window, TPlayerControl& Player, std::function<void()> AskForAnotherNumber);
