// The window's context menu (right click, or the Menu key) and its keyboard shortcuts, which work
// without opening it: another number, a random one, a recent or favourite one, save the piece,
// copy the number, keep it among the favourites, the piece's picture, pause and resume, and the
// sleep timer.
#pragma once

#include <cstdint>
#include <functional>

class QWidget;
class TWindowPlayer;
struct TNumberLists;

// Adds the actions to Window (its context menu lists them). AskForAnotherNumber runs the seed
// dialog and plays what is typed; PlayNumber plays a number chosen from a list.
void AddWindowMenu(QWidget& Window, TWindowPlayer& Player, TNumberLists& Lists,
                   std::function<void()> AskForAnotherNumber, std::function<void(std::int32_t)> PlayNumber);
