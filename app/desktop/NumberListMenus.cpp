/*
 * Keeps the window's recent and favourite submenus and the favourite toggle in step with the
 * player and the two number lists. The constructor hooks the player's piece changes, putting each
 * new seed first in the recent list. It also filters the window's events, so both lists are
 * reloaded from their files just before the context menu opens. AddSubmenus and AddFavouriteItem
 * create the widgets, and Update checks each pointer, so it can run before either has been called.
 * Each submenu reloads its list and rebuilds its items every time it is about to show.
 */
#include "app/desktop/NumberListMenus.h"

#include <QEvent>
#include <QMenu>
#include <QWidget>

#include "app/desktop/WindowActions.h"
#include "app/desktop/WindowLanguage.h"
#include "app/desktop/WindowTexts.h"
#include "app/lists/NumberList.h"
#include "app/mpris/PlayerControl.h"

TNumberListMenus::TNumberListMenus(QWidget& Window, TPlayerControl& Player, TNumberLists& Lists,
                                   std::function<void(std::int32_t)> PlayNumber)
    : QObject(&Window), Window_(Window), Player_(Player), Lists_(Lists), PlayNumber_(std::move(PlayNumber)) {
  connect(&Player_, &TPlayerControl::PieceChanged, this, [this] {
    // With nothing playing the seed is empty and nothing is recorded, but the enabled states are
    // still brought up to date.
    if (const auto Seed = Player_.Seed()) Lists_.Recent.PutFirst(*Seed);
    Update();
  });
  Window_.installEventFilter(this);
}

void TNumberListMenus::AddSubmenus() {
  Recent_ = AddSubmenu(RecentNumbersText, Lists_.Recent);
  Favourites_ = AddSubmenu(FavouriteNumbersText, Lists_.Favourites);
  Update();
}

QMenu* TNumberListMenus::AddSubmenu(const char* Title, TNumberList& List) {
  auto* Menu = new QMenu(WindowText(Title), &Window_);
  Window_.addAction(Menu->menuAction());
  // List is captured by reference, so the list object must outlive these menus.
  connect(Menu, &QMenu::aboutToShow, this, [this, Menu, &List] {
    List.Reload();
    Fill(*Menu, List);
  });
  return Menu;
}

void TNumberListMenus::Fill(QMenu& Menu, TNumberList& List) {
  // The menu is rebuilt from nothing on every opening; the list's problem text, if any, goes first
  // as a disabled item.
  Menu.clear();
  if (!List.Problem().isEmpty()) Menu.addAction(List.Problem())->setEnabled(false);
  const std::optional<std::int32_t> Playing = Player_.Seed();
  for (const std::int32_t Number : List.Numbers()) {
    QAction* Item = Menu.addAction(QString::number(Number));
    Item->setCheckable(true);
    // Comparing a number with the empty optional gives false, so when nothing plays no item is
    // checked.
    Item->setChecked(Number == Playing);
    connect(Item, &QAction::triggered, this, [this, Number] { PlayNumber_(Number); });
  }
}

void TNumberListMenus::AddFavouriteItem() {
  Favourite_ = AddWindowAction(Window_, AddToFavouritesText, QKeySequence(Qt::CTRL | Qt::Key_D));
  connect(Favourite_, &QAction::triggered, this, &TNumberListMenus::ToggleFavourite);
  Update();
}

// What the item said is what is done, even if another window has changed the list since.
void TNumberListMenus::ToggleFavourite() {
  const std::optional<std::int32_t> Seed = Player_.Seed();
  if (!Seed) return;
  if (Lists_.Favourites.Contains(*Seed)) Lists_.Favourites.Remove(*Seed);
  else Lists_.Favourites.PutFirst(*Seed);
  Update();
}

void TNumberListMenus::Update() {
  // A list says why it cannot be kept in its own submenu, so that submenu opens even when empty.
  if (Recent_) Recent_->menuAction()->setEnabled(!Lists_.Recent.Numbers().empty() || !Lists_.Recent.Problem().isEmpty());
  if (Favourites_)
    Favourites_->menuAction()->setEnabled(!Lists_.Favourites.Numbers().empty() || !Lists_.Favourites.Problem().isEmpty());
  if (Favourite_) {
    const std::optional<std::int32_t> Seed = Player_.Seed();
    Favourite_->setEnabled(Seed.has_value());
    const bool IsFavourite = Seed && Lists_.Favourites.Contains(*Seed);
    Favourite_->setText(WindowText(IsFavourite ? RemoveFromFavouritesText : AddToFavouritesText));
  }
}

bool TNumberListMenus::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == &Window_ && Event->type() == QEvent::ContextMenu) {
    Lists_.Recent.Reload();
    Lists_.Favourites.Reload();
    Update();
  }
  // The event is passed on, not consumed, so the context menu still opens, now with the refreshed
  // states.
  return QObject::eventFilter(Watched, Event);
}
