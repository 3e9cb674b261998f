// The picture of a piece (app/picture) as Qt takes pictures: an image for the window, and a PNG
// file's bytes for the desktop's media controls, a saved .flac file's front cover and --picture.
#pragma once

#include <QByteArray>
#include <QImage>
#include <cstdint>
#include <functional>
#include <string>

#include "app/picture/PiecePicture.h"

// A copy of Picture's pixels; a null image for no picture.
QImage PictureImage(const TPicture& Picture);

// Picture as a PNG file; empty for no picture. Every pixel is opaque, so the file holds no
// alpha: smaller, and read back with alpha 255 as drawn.
QByteArray PicturePng(const TPicture& Picture);

// What draws the front cover of a .flac file of Seed's piece (TRenderRequest::DrawFrontCover):
// its PictureSize picture as PNG.
std::function<std::string()> FrontCoverOf(std::int32_t Seed);
