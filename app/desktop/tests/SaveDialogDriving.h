// Driving the save's dialogs from a test as a user would with the keyboard (Qt's own file dialog,
// not the desktop's), and checking what a save left in its folder.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "app/desktop/SaveLengthDialog.h"
#include "app/desktop/SavePiece.h"

// Runs Action on the modal dialog as soon as one is up.
inline void WhenModal(std::function<void(QWidget*)> Action) {
  QTimer::singleShot(5, [Action] {
    if (QWidget* Modal = QApplication::activeModalWidget()) Action(Modal);
    else WhenModal(Action);
  });
}

// Each answer below arranges for Next (the answer to the dialog that comes next) just before its
// last key, so that every answer waits for its own dialog.
using TNextAnswer = std::function<void()>;

// In the file dialog: chooses the type (FilterIndex 0 FLAC, 1 WAV) with the arrow keys in its
// list, goes to Folder, types Name over the offered one and presses Return.
inline void AnswerFileDialog(const std::filesystem::path& Folder, const QString& Name, int FilterIndex,
                             TNextAnswer Next = {}) {
  WhenModal([=](QWidget* Modal) {
    auto* Dialog = qobject_cast<QFileDialog*>(Modal);
    ASSERT_NE(Dialog, nullptr) << "not the file dialog: " << Modal->metaObject()->className();
    auto* Types = Dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    ASSERT_NE(Types, nullptr);
    while (Types->currentIndex() < FilterIndex) QTest::keyClick(Types, Qt::Key_Down);
    Dialog->setDirectory(QString::fromStdString(Folder.string()));
    auto* Edit = Dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(Edit, nullptr);
    Edit->selectAll();
    QTest::keyClicks(Edit, Name);
    if (Next) Next();
    QTest::keyClick(Edit, Qt::Key_Return);
  });
}

inline void CancelDialog() {
  WhenModal([](QWidget* Modal) { QTest::keyClick(Modal, Qt::Key_Escape); });
}

// Presses the given button of a message box, after checking its text.
inline void AnswerMessageBox(QMessageBox::StandardButton Button, QString* SeenText, TNextAnswer Next = {}) {
  WhenModal([=](QWidget* Modal) {
    auto* Box = qobject_cast<QMessageBox*>(Modal);
    ASSERT_NE(Box, nullptr) << "not a message box: " << Modal->metaObject()->className();
    *SeenText = Box->text();
    if (Next) Next();
    Box->button(Button)->click();
  });
}

// In the length dialog: the whole piece as offered (Minutes 0), or the arrow key down from it to
// the minutes, Tab to their number and the number typed over the offered one; then Return. A dialog that does not
// behave so is failed and closed.
inline void AnswerLengthDialog(int Minutes) {
  WhenModal([=](QWidget* Modal) {
    auto* Dialog = qobject_cast<TSaveLengthDialog*>(Modal);
    if (Dialog == nullptr) {
      ADD_FAILURE() << "not the length dialog: " << Modal->metaObject()->className();
      QTest::keyClick(Modal, Qt::Key_Escape);
      return;
    }
    Dialog->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(Dialog));
    EXPECT_TRUE(Dialog->WholePiece->hasFocus()) << "the keyboard starts at the first choice";
    if (Minutes > 0) {
      QTest::keyClick(Dialog->WholePiece, Qt::Key_Down);
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      if (!Dialog->SomeMinutes->isChecked() || !Dialog->Minutes->hasFocus()) {
        ADD_FAILURE() << "the arrow key did not lead to the minutes";
        Dialog->reject();
        return;
      }
      QTest::keyClicks(Dialog->Minutes, QString::number(Minutes));
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  });
}

// Runs the event loop until the save ends: its ending, or nothing when Limit passed first.
inline std::optional<TRenderEnding> WaitForEnd(TSaveProgress* Save, std::chrono::seconds Limit) {
  std::optional<TRenderEnding> Ending;
  QObject Listening;  // ends the connection with this call, should the save end later
  QObject::connect(Save, &TSaveProgress::Ended, &Listening, [&Ending](TRenderEnding How) { Ending = How; });
  const auto Deadline = std::chrono::steady_clock::now() + Limit;
  while (!Ending && std::chrono::steady_clock::now() < Deadline) QTest::qWait(20);
  return Ending;
}

// The names in a folder, hidden ones too ("ls -a").
inline std::set<std::string> FolderListing(const std::filesystem::path& Folder) {
  std::set<std::string> Names;
  for (const auto& Entry : std::filesystem::directory_iterator(Folder)) Names.insert(Entry.path().filename().string());
  return Names;
}

// Compares two files piece by piece, without holding either whole.
inline bool SameFileContents(const std::filesystem::path& A, const std::filesystem::path& B) {
  std::ifstream InA(A, std::ios::binary), InB(B, std::ios::binary);
  if (!InA || !InB) return false;
  std::string BlockA(1 << 20, '\0'), BlockB(1 << 20, '\0');
  for (;;) {
    InA.read(BlockA.data(), std::streamsize(BlockA.size()));
    InB.read(BlockB.data(), std::streamsize(BlockB.size()));
    if (InA.gcount() != InB.gcount()) return false;
    if (InA.gcount() == 0) return true;
    if (BlockA.compare(0, std::size_t(InA.gcount()), BlockB, 0, std::size_t(InB.gcount())) != 0) return false;
  }
}

// What the program's own --render writes for Seed (Seconds 0: the whole cycle), into Path.
inline bool ProgramRender(const char* Program, std::int32_t Seed, const std::filesystem::path& Path, int Seconds) {
  std::string Command = std::string(Program) + " --seed " + std::to_string(Seed) + " --render '" + Path.string() +
                        "' --threads 2";
  if (Seconds > 0) Command += " --seconds " + std::to_string(Seconds);
  return std::system(Command.c_str()) == 0;
}
