/*
 * Wraps an area of a QImage as a raw pixel buffer, and through it renders a whole picture over a
 * filled background.
 */
#include "view/picture_image.h"

SDisplayBuffer DisplayBufferOf(QImage& image, const QRect& area) {
    SDisplayBuffer buffer;
    buffer.pixels = reinterpret_cast<uint32_t*>(image.scanLine(area.top())) + area.left();
    buffer.width = area.width();
    buffer.height = area.height();
    // Counted in pixels of four bytes, while Qt gives the line length in bytes.
    buffer.stride = image.bytesPerLine() / 4;
    return buffer;
}

QImage PictureToImage(const CPicture& picture, const QColor& background) {
    if (!picture.IsValid()) return {};
    QImage image(int(picture.GetWidth()), int(picture.GetHeight()), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return {};
    image.fill(background);
    SDisplayBuffer buffer = DisplayBufferOf(image, image.rect());
    if (!picture.Draw(buffer, 0, 0)) return {};
    return image;
}
