/*
 * Formats frame counts as clock-style lengths and asks how much of the piece to save. Frames reads
 * the answer back as a frame count: the whole cycle, or the minutes chosen times 60 times the
 * sample rate.
 */
#include "app/desktop/SaveLengthDialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include "app/desktop/WindowLanguage.h"
#include "app/desktop/WindowTexts.h"
#include "app/piece/PieceStream.h"

namespace {
constexpr int SampleRate = TStreamFormat::SampleRate;
constexpr int DefaultMinutes = 5;
}  // namespace

QString LengthText(std::int64_t Frames) {
  // Adding half a second's frames before the division rounds to the nearest second, so 2.5
  // seconds' worth of frames gives 3.
  const std::int64_t Seconds = (Frames + SampleRate / 2) / SampleRate;  // a cycle is 22:44.96
  const auto TwoDigits = [](std::int64_t Value) { return QStringLiteral("%1").arg(Value, 2, 10, QLatin1Char('0')); };
  // Under an hour the minutes are not padded: 125 seconds is "2:05", while 3725 seconds is
  // "1:02:05".
  if (Seconds < 3600) return QStringLiteral("%1:%2").arg(Seconds / 60).arg(TwoDigits(Seconds % 60));
  return QStringLiteral("%1:%2:%3").arg(Seconds / 3600).arg(TwoDigits(Seconds / 60 % 60), TwoDigits(Seconds % 60));
}

TSaveLengthDialog::TSaveLengthDialog(QWidget* Parent) : QDialog(Parent) {
  setWindowTitle(WindowText(SaveTitle));
  auto* Layout = new QGridLayout(this);
  Layout->addWidget(new QLabel(WindowText(SaveLengthQuestion), this), 0, 0, 1, 2);

  WholePiece = new QRadioButton(WindowText(WholePieceChoice).arg(LengthText(PieceCycleFrames)), this);
  WholePiece->setChecked(true);
  Layout->addWidget(WholePiece, 1, 0, 1, 2);

  SomeMinutes = new QRadioButton(WindowText(SomeMinutesChoice), this);
  Minutes = new QSpinBox(this);
  Minutes->setRange(1, MaxMinutes);
  Minutes->setValue(DefaultMinutes);
  // The spin box starts disabled because the whole piece is the default; the toggled connection
  // below keeps it in step with the choice.
  Minutes->setEnabled(false);
  Layout->addWidget(SomeMinutes, 2, 0);
  Layout->addWidget(Minutes, 2, 1);
  // With the keyboard: an arrow key or Alt+М chooses minutes, Tab goes on to the number (which
  // then comes selected, to be typed over).
  connect(SomeMinutes, &QRadioButton::toggled, Minutes, &QSpinBox::setEnabled);

  auto* Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  Buttons->button(QDialogButtonBox::Ok)->setText(WindowText(SaveButtonText));
  Buttons->button(QDialogButtonBox::Cancel)->setText(WindowText(CancelButtonText));
  connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  Layout->addWidget(Buttons, 3, 0, 1, 2);
}

std::int64_t TSaveLengthDialog::Frames() const {
  if (WholePiece->isChecked()) return PieceCycleFrames;
  // The first factor is widened, so the whole product is computed in 64 bits.
  return std::int64_t{Minutes->value()} * 60 * SampleRate;
}
