/*
 * Builds the dialog's layout at once and hands the drawing of the picture to a thread pool of its
 * own. The worker posts the finished image back as a queued call on the dialog, where it becomes
 * the label's pixmap. The destructor waits for the pool, so the drawing task never runs on after
 * the dialog is gone.
 */
#include "app/desktop/PieceInfoDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/desktop/SaveLengthDialog.h"
#include "app/desktop/WindowLanguage.h"
#include "app/desktop/WindowTexts.h"
#include "app/piece/PieceStream.h"

TPieceInfoDialog::TPieceInfoDialog(QWidget* Parent, std::int32_t Seed, TDraw Draw) : QDialog(Parent) {
  setWindowTitle(WindowText(PieceInfoTitle));
  auto* Layout = new QVBoxLayout(this);
  Picture = new QLabel(this);
  Picture->setFixedSize(PictureSize, PictureSize);
  Picture->setAccessibleName(PieceTitleText(Seed));
  Layout->addWidget(Picture);
  auto* Name = new QLabel(PieceTitleText(Seed), this);
  QFont Larger = Name->font();
  // The name is shown at one and a half times the dialog font's point size.
  Larger.setPointSizeF(Larger.pointSizeF() * 1.5);
  Name->setFont(Larger);
  Name->setTextInteractionFlags(Qt::TextSelectableByMouse);
  Layout->addWidget(Name);
  Layout->addWidget(new QLabel(WindowText(CycleLengthText).arg(LengthText(PieceCycleFrames)), this));

  auto* Buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  Buttons->button(QDialogButtonBox::Close)->setText(WindowText(CloseButtonText));
  connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  Layout->addWidget(Buttons);

  // The QImage crosses to the main thread, which alone may make a pixmap of it.
  Pool_.start([this, Seed, Draw = std::move(Draw)] {
    const QImage Drawn = Draw(Seed);
    QMetaObject::invokeMethod(this, [this, Drawn] { Picture->setPixmap(QPixmap::fromImage(Drawn)); },
                              Qt::QueuedConnection);
  });
}

TPieceInfoDialog::~TPieceInfoDialog() { Pool_.waitForDone(); }
