// The window opened on Qt's offscreen platform with a recording wave device, for the tests of its
// menu: the buffers the device gets, against the pieces rendered alone and the fades as documented.
// Each test's window keeps its recent and favourite numbers in a configuration folder of its own.
#pragma once

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTemporaryDir>
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>

#include "app/desktop/WindowTexts.h"
#include "app/desktop/tests/WindowTestSupport.h"
#include "app/piece/tests/PieceRendering.h"
#include "testsupport/Fades.h"

// What a failed check says of a text: the text.
inline void PrintTo(const QString& Text, std::ostream* Out) { *Out << '"' << Text.toStdString() << '"'; }


using TBuffer = std::vector<std::int16_t>;
constexpr int Frames = 1024;

// Buffer Index (of 1024 frames) of the piece for Seed, at a gain.
inline TBuffer PieceBuffer(std::int32_t Seed, int Index, TGain Gain = TGain::Full) {
  const TBuffer All = RenderPiece(Seed, (Index + 1) * Frames);
  return WithGain(TBuffer(All.end() - 2 * Frames, All.end()), Gain);
}
inline const TBuffer Silence(2 * Frames, 0);

// The close's wait is tested with the window itself; here it would only slow every test down.
class TQuickForm : public TForm1 {
 public:
  using TForm1::TForm1;

 protected:
  void WaitBeforeStop() override {}
};

inline QString Text(const char* Utf8) { return QString::fromUtf8(Utf8); }

class WindowMenuTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    OldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", Config.path().toUtf8());
  }
  void TearDown() override {
    if (Form) Form->close();
    Form.reset();
    qputenv("XDG_CONFIG_HOME", OldConfig);
    WindowTest::TearDown();
  }

  // Opens the window on SeedText, shown and active, so that its shortcuts work; with a sleep
  // timer as --stop-after gives it.
  void Open(const char* SeedText, std::optional<std::int64_t> StopAfterFrames = std::nullopt) {
    Form = std::make_unique<TQuickForm>(std::string(SeedText), StopAfterFrames);
    Form->show();
    Form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
  }

  // A key pressed in the window; a dialog that was up may have left another window active.
  void Press(Qt::Key Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
    Form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    QTest::keyClick(Form.get(), Key, Modifiers);
  }

  // The device plays its oldest buffer and gets it back refilled: the refill's samples.
  TBuffer PlayOne() {
    Device.PlayOne();
    const std::vector<char>& Bytes = Device.Writes.back().Bytes;
    TBuffer Samples(Bytes.size() / 2);
    std::memcpy(Samples.data(), Bytes.data(), Bytes.size());
    return Samples;
  }

  QAction* Action(const char* Utf8) {
    for (QAction* Each : Form->actions())
      if (Each->text() == Text(Utf8)) return Each;
    return nullptr;
  }

  int Count(const std::string& Call) const { return int(std::count(Device.Calls.begin(), Device.Calls.end(), Call)); }

  // The sleep timer's submenu, item by item: "[x] " before the checked one, "[ ] " before the others.
  QMenu* SleepMenu() {
    QAction* Submenu = Action(StopAfterMenuText);
    return Submenu ? Submenu->menu() : nullptr;
  }
  QStringList SleepItems() {
    QStringList Items;
    if (QMenu* Menu = SleepMenu())
      for (QAction* Each : Menu->actions())
        Items << (Each->isCheckable() ? (Each->isChecked() ? "[x] " : "[ ] ") : "") + Each->text();
    return Items;
  }
  void Choose(const QString& Item) {
    for (QAction* Each : SleepMenu()->actions())
      if (Each->text() == Item) return Each->trigger();
    ADD_FAILURE() << "no item " << Item.toStdString();
  }
  // The sleep timer's items with one of them checked (none: every item unchecked).
  static QStringList Offered(const QStringList& Texts, const QString& Checked) {
    QStringList Items;
    for (const QString& Each : Texts) Items << (Each == Checked ? "[x] " : "[ ] ") + Each;
    return Items;
  }

  // Opens the context menu from the keyboard, then its submenu Title, and gives it to Look (which
  // may choose an item); closes whatever is left open. False when there is no such submenu.
  bool InSubmenu(const char* Title, const std::function<void(QMenu&)>& Look) {
    bool Opened = false;
    QTimer::singleShot(50, [&] {
      auto* Menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      for (QAction* Each : Menu ? Menu->actions() : QList<QAction*>())
        if (Each->text() == Text(Title) && Each->menu() && Each->isEnabled()) {
          Menu->setActiveAction(Each);
          QTest::keyClick(Menu, Qt::Key_Right);
          Opened = QApplication::activePopupWidget() == Each->menu();
          if (Opened) Look(*Each->menu());
          break;
        }
      while (QWidget* Popup = QApplication::activePopupWidget()) Popup->close();
    });
    QContextMenuEvent Event(QContextMenuEvent::Keyboard, QPoint(30, 30), Form->mapToGlobal(QPoint(30, 30)));
    QApplication::sendEvent(Form.get(), &Event);
    return Opened;
  }

  std::unique_ptr<TQuickForm> Form;
  QTemporaryDir Config;
  QByteArray OldConfig;
};

