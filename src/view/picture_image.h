#pragma once
// Where the kit's pictures meet Qt's images: the kit's display renderer drawing into a QImage.
#include <QColor>
#include <QImage>

#include "kit/picture.h"

// The area of a 32-bit premultiplied image as a buffer the kit's renderer draws into.
SDisplayBuffer DisplayBufferOf(QImage& image, const QRect& area);
// The picture at its natural size over the background (transparent keeps the picture's own alpha);
// a null image when there is no picture or no memory for it.
QImage PictureToImage(const CPicture& picture, const QColor& background = Qt::transparent);
