// What the window's offscreen tests share: answering its modal dialogs from a timer, the bytes a
// piece gives, and a recording wave device in place of the sound card.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <functional>
#include <vector>

#include "app/desktop/Unit1.h"
#include "app/piece/StartUp.h"
#include "audio/SoundOut.h"
#include "audio/tests/FakeWaveDevice.h"
#include "audio/WaveOut.h"

// Runs Action on the modal dialog as soon as it is up (the form shows it while being created).
inline void WhenModal(std::function<void(QWidget*)> Action) {
  QTimer::singleShot(5, [Action] {
    if (QWidget* Modal = QApplication::activeModalWidget()) Action(Modal);
    else WhenModal(Action);
  });
}

// Types Text into the seed dialog and presses a key (Return accepts, Escape cancels).
inline void AnswerSeedDialog(const QString& Text, Qt::Key Key, QString* SeenText = nullptr) {
  WhenModal([=](QWidget* Modal) {
    auto* Dialog = qobject_cast<QInputDialog*>(Modal);
    ASSERT_NE(Dialog, nullptr);
    auto* Edit = Dialog->findChild<QLineEdit*>();
    if (SeenText) *SeenText = Edit->selectedText() + "|" + Edit->text();
    if (!Text.isNull()) QTest::keyClicks(Edit, Text);  // replaces the selected default text
    QTest::keyClick(Edit, Key);
  });
}

struct TMessageSeen {
  QString Title, Text;
  QMessageBox::Icon Icon = QMessageBox::NoIcon;
  int Buttons = 0;
};

inline void CloseMessageBox(TMessageSeen* Seen) {
  WhenModal([=](QWidget* Modal) {
    auto* Box = qobject_cast<QMessageBox*>(Modal);
    ASSERT_NE(Box, nullptr);
    *Seen = {Box->windowTitle(), Box->text(), Box->icon(), int(Box->buttons().size())};
    Box->accept();
  });
}

// The first four buffers of the stream for a seed, as the sound service primes the device.
inline std::vector<char> PrimingBytes(std::int32_t Seed) {
  TPiece Piece;
  StartUpWithoutWindow(Piece, Seed);
  std::vector<char> Bytes(4 * 4096);
  for (int b = 0; b < 4; ++b) Piece.Synth->Render(reinterpret_cast<std::int16_t*>(&Bytes[b * 4096]), 1024);
  return Bytes;
}

// Each test plays on a recording device of its own.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SoundResetUnit();
    WaveSetDevice(&Device);
  }
  void TearDown() override { SoundResetUnit(); }

  std::vector<char> QueuedBytes() const {
    std::vector<char> Bytes;
    for (const auto& Write : Device.Writes) Bytes.insert(Bytes.end(), Write.Bytes.begin(), Write.Bytes.end());
    return Bytes;
  }

  TFakeWaveDevice Device;
};
