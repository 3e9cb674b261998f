#include "app/desktop/PiecePictureImage.h"

#include <QBuffer>
#include <QImageWriter>
#include <algorithm>
#include <cstdint>

QImage PictureImage(const TPicture& Picture) {
  if (Picture.Size == 0) return {};
  return QImage(Picture.Rgba.data(), Picture.Size, Picture.Size, 4 * Picture.Size, QImage::Format_RGBA8888).copy();
}

QByteArray PicturePng(const TPicture& Picture) {
  if (Picture.Size == 0) return {};
  // Red, green and blue copied here rather than by QImage::convertToFormat, which hands a large
  // picture to a pool of threads of Qt's own.
  QImage Opaque(Picture.Size, Picture.Size, QImage::Format_RGB888);
  for (int Row = 0; Row < Picture.Size; ++Row) {
    const std::uint8_t* From = Picture.Rgba.data() + std::size_t(4) * Picture.Size * Row;
    std::uint8_t* To = Opaque.scanLine(Row);
    for (int Column = 0; Column < Picture.Size; ++Column, From += 4, To += 3) std::copy(From, From + 3, To);
  }
  // The file's resolution, which Qt otherwise takes from the screen where there is one: the same
  // bytes from the window and from the command line. 2835 dots a metre is 72 dpi.
  Opaque.setDotsPerMeterX(2835);
  Opaque.setDotsPerMeterY(2835);
  QByteArray Bytes;
  QBuffer Buffer(&Bytes);
  Buffer.open(QIODevice::WriteOnly);
  QImageWriter Writer(&Buffer, "png");
  if (!Writer.write(Opaque)) return {};
  return Bytes;
}

std::function<std::string()> FrontCoverOf(std::int32_t Seed) {
  return [Seed] { return PicturePng(DrawPictureOfSeed(Seed, PictureSize)).toStdString(); };
}
