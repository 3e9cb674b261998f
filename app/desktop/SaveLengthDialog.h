// The second question of a save: how much of the piece to write, the whole cycle (the default)
// or a number of minutes from its beginning.
#pragma once

#include <QDialog>
#include <cstdint>

class QRadioButton;
class QSpinBox;

class TSaveLengthDialog : public QDialog {
  Q_OBJECT

 public:
  explicit TSaveLengthDialog(QWidget* Parent = nullptr);

  // Frames of the stream: the whole cycle, or the minutes asked for.
  std::int64_t Frames() const;

  // 4 hours: more than ten cycles, and still within what a .wav file can hold (6 h 45 min).
  static constexpr int MaxMinutes = 240;

  QRadioButton* WholePiece = nullptr;
  QRadioButton* SomeMinutes = nullptr;
  QSpinBox* Minutes = nullptr;  // enabled while SomeMinutes is chosen
};

// Frames as the user reads a length: "22:45", "1:05:00" from an hour on (to the nearest second).
QString LengthText(std::int64_t Frames);
