#include "app/WindowMenu.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QWidget>

#include "app/PlayerControl.h"
#include "app/SavePiece.h"

const char* const AnotherNumberText = "Другое число…";
const char* const RandomNumberText = "Случайное число";
const char* const SavePieceText = "Сохранить пьесу…";
const char* const CopyNumberText = "Копировать число";
const char* const PauseText = "Пауза";
const char* const ResumeText = "Продолжить";

namespace {

// An action of the window's: its shortcut works while the window is active, menu open or not.
QAction* AddAction(QWidget& Window, const char* Text, const QKeySequence& Shortcut) {
  auto* Action = new QAction(QString::fromUtf8(Text), &Window);
  Action->setShortcut(Shortcut);
  Action->setShortcutContext(Qt::WindowShortcut);
  Window.addAction(Action);
  return Action;
}

void AddSeparator(QWidget& Window) {
  auto* Separator = new QAction(&Window);
  Separator->setSeparator(true);
  Window.addAction(Separator);
}

}  // namespace

void AddWindowMenu(QWidget& Window, TPlayerControl& Player, std::function<void()> AskForAnotherNumber) {
  Window.setContextMenuPolicy(Qt::ActionsContextMenu);

  // Choosing the piece.
  QAction* Another = AddAction(Window, AnotherNumberText, QKeySequence(Qt::CTRL | Qt::Key_N));
  QObject::connect(Another, &QAction::triggered, &Window, std::move(AskForAnotherNumber));
  QAction* Random = AddAction(Window, RandomNumberText, QKeySequence(Qt::CTRL | Qt::Key_R));
  QObject::connect(Random, &QAction::triggered, &Player, &TPlayerControl::Next);
  // Saved from its beginning by a piece of its own, while this one plays on.
  QAction* Save = AddAction(Window, SavePieceText, QKeySequence(Qt::CTRL | Qt::Key_S));
  QObject::connect(Save, &QAction::triggered, &Window, [&Window, &Player] {
    if (const auto Seed = Player.Seed()) SavePieceWithDialogs(&Window, *Seed);
  });
  AddSeparator(Window);

  // The piece that plays.
  QAction* Copy = AddAction(Window, CopyNumberText, QKeySequence(Qt::CTRL | Qt::Key_C));
  QObject::connect(Copy, &QAction::triggered, &Player, [&Player] {
    if (const auto Seed = Player.Seed()) QGuiApplication::clipboard()->setText(QString::number(*Seed));
  });
  QAction* PauseOrResume = AddAction(Window, PauseText, QKeySequence(Qt::Key_Space));
  QObject::connect(PauseOrResume, &QAction::triggered, &Player, &TPlayerControl::PlayPause);

  // Nothing to save, copy or pause without a piece; the pause action says what Space will do.
  const auto Update = [&Player, Save, Copy, PauseOrResume] {
    Save->setEnabled(Player.Seed().has_value());
    Copy->setEnabled(Player.Seed().has_value());
    PauseOrResume->setEnabled(Player.Seed().has_value());
    const bool Playing = Player.Status() == TPlayerControl::TStatus::Playing;
    PauseOrResume->setText(QString::fromUtf8(Playing ? PauseText : ResumeText));
  };
  QObject::connect(&Player, &TPlayerControl::StatusChanged, &Window, Update);
  QObject::connect(&Player, &TPlayerControl::PieceChanged, &Window, Update);
  Update();
}
