// The numbers a listener keeps, in the window's context menu: "Недавние" (the last ten played,
// newest first) and "Избранное", each a submenu whose items play their number as "Другое число"
// does; and the item that puts the number playing into the favourites or takes it out (Ctrl+D).
// Every number the window plays goes into the recent list.
//
// The lists are shared with the program's other windows through their files: opening the menu
// reads them again, so what another window added shows.
#pragma once

#include <QObject>
#include <cstdint>
#include <functional>

class QAction;
class QMenu;
class QWidget;
class TNumberList;
struct TNumberLists;
class TPlayerControl;

class TNumberListMenus : public QObject {
  Q_OBJECT

 public:
  // Adds nothing yet: the window's menu adds the submenus and the favourite item where they go.
  // PlayNumber plays a number chosen from a list.
  TNumberListMenus(QWidget& Window, TPlayerControl& Player, TNumberLists& Lists,
                   std::function<void(std::int32_t)> PlayNumber);

  void AddSubmenus();
  void AddFavouriteItem();

 protected:
  // The window's context menu is about to open: the lists as the files have them now.
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  QMenu* AddSubmenu(const char* Title, TNumberList& List);
  void Fill(QMenu& Menu, TNumberList& List);
  void ToggleFavourite();
  void Update();

  QWidget& Window_;
  TPlayerControl& Player_;
  TNumberLists& Lists_;
  std::function<void(std::int32_t)> PlayNumber_;
  QMenu* Recent_ = nullptr;
  QMenu* Favourites_ = nullptr;
  QAction* Favourite_ = nullptr;
};
