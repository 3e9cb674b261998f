// How the window's menu items are made: each is an action of the window, listed in its context
// menu in the order added, with a shortcut that works while the window is active, menu open or not.
#pragma once

#include <QAction>
#include <QKeySequence>
#include <QWidget>

#include "app/desktop/WindowLanguage.h"

inline QAction* AddWindowAction(QWidget& Window, const char* Text, const QKeySequence& Shortcut = {}) {
  auto* Action = new QAction(WindowText(Text), &Window);
  Action->setShortcut(Shortcut);
  Action->setShortcutContext(Qt::WindowShortcut);
  Window.addAction(Action);
  return Action;
}
