// The sleep timer in the window's context menu: a submenu of durations to stop after, one of
// them checked at a time, and "Не останавливать" checked while no timer runs. A duration set
// otherwise (--stop-after) that the submenu does not offer shows as one more item, named as the
// window says a length ("1:20:00"), and stays on offer.
#pragma once

class QWidget;
class TWindowPlayer;

// Adds the submenu to Window's actions (its context menu), after a separator.
void AddSleepTimerMenu(QWidget& Window, TWindowPlayer& Player);
