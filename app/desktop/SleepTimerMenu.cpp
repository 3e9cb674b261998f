#include "app/desktop/SleepTimerMenu.h"

#include <QActionGroup>
#include <QMenu>
#include <QWidget>
#include <optional>

#include "app/desktop/SaveLengthDialog.h"
#include "app/desktop/WindowLanguage.h"
#include "app/desktop/WindowPlayer.h"
#include "app/desktop/WindowTexts.h"
#include "runtime/StreamFormat.h"

namespace {

// A checkable item of the submenu, before Before (at the end without it), that sets the timer
// to Frames, or turns it off without them. The item keeps its frames as its data.
QAction* AddChoice(QMenu& Menu, QActionGroup& Choices, TWindowPlayer& Player, const QString& Text,
                   std::optional<std::int64_t> Frames, QAction* Before = nullptr) {
  auto* Action = new QAction(Text, &Menu);
  Action->setCheckable(true);
  if (Frames) Action->setData(QVariant::fromValue<qint64>(*Frames));
  Choices.addAction(Action);
  Menu.insertAction(Before, Action);
  QObject::connect(Action, &QAction::triggered, &Player, [&Player, Frames] {
    if (Frames) Player.StopAfter(*Frames);
    else Player.DontStop();
  });
  return Action;
}

}  // namespace

void AddSleepTimerMenu(QWidget& Window, TWindowPlayer& Player) {
  auto* Menu = new QMenu(WindowText(StopAfterMenuText), &Window);
  auto* Choices = new QActionGroup(Menu);  // exclusive: choosing one unchecks the others
  for (const TStopAfterChoice& Choice : StopAfterChoices) {
    AddChoice(*Menu, *Choices, Player, WindowText(Choice.Text),
              std::int64_t{Choice.Minutes} * 60 * TStreamFormat::SampleRate);
  }
  QAction* DontStop = AddChoice(*Menu, *Choices, Player, WindowText(DontStopText), std::nullopt);

  // The checked item follows the player: what was chosen, here or on the command line, until it
  // is turned off or runs out.
  const auto Show = [Menu, Choices, DontStop, &Player] {
    const std::optional<std::int64_t> Chosen = Player.SleepTimerFrames();
    if (!Chosen) {
      DontStop->setChecked(true);
      return;
    }
    QAction* Before = DontStop;  // the first longer duration: the items stay in order
    for (QAction* Each : Menu->actions()) {
      if (Each == DontStop) continue;
      const std::int64_t Frames = Each->data().toLongLong();
      if (Frames == *Chosen) {
        Each->setChecked(true);
        return;
      }
      if (Frames > *Chosen && Before == DontStop) Before = Each;
    }
    AddChoice(*Menu, *Choices, Player, LengthText(*Chosen), *Chosen, Before)->setChecked(true);
  };
  QObject::connect(&Player, &TWindowPlayer::SleepTimerChanged, Menu, Show);
  Show();

  auto* Separator = new QAction(&Window);
  Separator->setSeparator(true);
  Window.addAction(Separator);
  Window.addAction(Menu->menuAction());
}
