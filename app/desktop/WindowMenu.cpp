/*
 * Builds the window's context menu and shortcuts as actions added to the window, so the order of
 * the calls is the order shown: choosing the piece, the list submenus, saving, copying, the
 * favourite item, the picture, pause, then the sleep timer. A single Update lambda, rerun on every
 * status or piece change, enables the piece-dependent items only while the player has a seed and
 * renames the pause item.
 */
#include "app/desktop/WindowMenu.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QWidget>

#include "app/desktop/NumberListMenus.h"
#include "app/desktop/PieceInfoDialog.h"
#include "app/desktop/PiecePictureImage.h"
#include "app/desktop/SavePiece.h"
#include "app/desktop/SleepTimerMenu.h"
#include "app/desktop/WindowActions.h"
#include "app/desktop/WindowLanguage.h"
#include "app/desktop/WindowPlayer.h"
#include "app/desktop/WindowTexts.h"
#include "app/mpris/PlayerControl.h"

namespace {

void AddSeparator(QWidget& Window) {
  auto* Separator = new QAction(&Window);
  Separator->setSeparator(true);
  Window.addAction(Separator);
}

}  // namespace

void AddWindowMenu(QWidget& Window, TWindowPlayer& Player, TNumberLists& Lists,
                   std::function<void()> AskForAnotherNumber, std::function<void(std::int32_t)> PlayNumber) {
  // With this policy the window's own action list is the context menu, so no QMenu is built for
  // these items.
  Window.setContextMenuPolicy(Qt::ActionsContextMenu);
  auto* NumberLists = new TNumberListMenus(Window, Player, Lists, std::move(PlayNumber));

  // Choosing the piece.
  QAction* Another = AddWindowAction(Window, AnotherNumberText, QKeySequence(Qt::CTRL | Qt::Key_N));
  QObject::connect(Another, &QAction::triggered, &Window, std::move(AskForAnotherNumber));
  QAction* Random = AddWindowAction(Window, RandomNumberText, QKeySequence(Qt::CTRL | Qt::Key_R));
  QObject::connect(Random, &QAction::triggered, &Player, &TPlayerControl::Next);
  // The list submenus land here, between Random and Save, because the menu follows insertion
  // order.
  NumberLists->AddSubmenus();
  // Saved from its beginning by a piece of its own, while this one plays on.
  QAction* Save = AddWindowAction(Window, SavePieceText, QKeySequence(Qt::CTRL | Qt::Key_S));
  // The pointer SavePieceWithDialogs returns is not kept: a save emits Ended and deletes itself.
  QObject::connect(Save, &QAction::triggered, &Window, [&Window, &Player] {
    if (const auto Seed = Player.Seed()) SavePieceWithDialogs(&Window, *Seed);
  });
  AddSeparator(Window);

  // The piece that plays.
  QAction* Copy = AddWindowAction(Window, CopyNumberText, QKeySequence(Qt::CTRL | Qt::Key_C));
  QObject::connect(Copy, &QAction::triggered, &Player, [&Player] {
    if (const auto Seed = Player.Seed()) QGuiApplication::clipboard()->setText(QString::number(*Seed));
  });
  NumberLists->AddFavouriteItem();
  QAction* About = AddWindowAction(Window, PieceInfoText, QKeySequence(Qt::CTRL | Qt::Key_I));
  QObject::connect(About, &QAction::triggered, &Window, [&Window, &Player] {
    if (const auto Seed = Player.Seed()) {
      // The dialog receives a drawing function rather than an image, so the picture is drawn only
      // when the dialog asks for it, at PictureSize.
      TPieceInfoDialog Dialog(&Window, *Seed, [](std::int32_t Drawn) {
        return PictureImage(DrawPictureOfSeed(Drawn, TPieceInfoDialog::PictureSize));
      });
      Dialog.exec();
    }
  });
  QAction* PauseOrResume = AddWindowAction(Window, PauseText, QKeySequence(Qt::Key_Space));
  QObject::connect(PauseOrResume, &QAction::triggered, &Player, &TPlayerControl::PlayPause);

  AddSleepTimerMenu(Window, Player);

  // Nothing to save, copy, show or pause without a piece; the pause action says what Space will do.
  const auto Update = [&Player, Save, Copy, About, PauseOrResume] {
    Save->setEnabled(Player.Seed().has_value());
    Copy->setEnabled(Player.Seed().has_value());
    About->setEnabled(Player.Seed().has_value());
    PauseOrResume->setEnabled(Player.Seed().has_value());
    // Paused and Stopped both count as not playing, so either one shows ResumeText.
    const bool Playing = Player.Status() == TPlayerControl::TStatus::Playing;
    PauseOrResume->setText(WindowText(Playing ? PauseText : ResumeText));
  };
  QObject::connect(&Player, &TPlayerControl::StatusChanged, &Window, Update);
  QObject::connect(&Player, &TPlayerControl::PieceChanged, &Window, Update);
  // Run once now so the items match the player's state before any signal arrives; with no seed
  // yet, all four items start disabled.
  Update();
}
