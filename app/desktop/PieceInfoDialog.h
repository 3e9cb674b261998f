// "О пьесе…": the picture of the piece playing, with its name and the length of its cycle. The
// picture is drawn on a thread of the dialog's own (tens of milliseconds, which the window does
// not wait for) and shows as soon as it is there.
#pragma once

#include <QDialog>
#include <QImage>
#include <QThreadPool>
#include <cstdint>
#include <functional>

class QLabel;

class TPieceInfoDialog : public QDialog {
  Q_OBJECT

 public:
  // The picture of a number, PictureSize pixels square; called on the drawing thread.
  using TDraw = std::function<QImage(std::int32_t Seed)>;
  static constexpr int PictureSize = 512;

  TPieceInfoDialog(QWidget* Parent, std::int32_t Seed, TDraw Draw);
  ~TPieceInfoDialog() override;  // waits for a drawing under way

  QLabel* Picture = nullptr;  // empty until drawn

 private:
  QThreadPool Pool_;
};
