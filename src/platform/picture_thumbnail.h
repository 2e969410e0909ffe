#pragma once
// Thumbnails of picture files, as the image pickers and the open dialog's preview show them.
#include <QPixmap>
#include <string>

class QAbstractButton;
class QColor;

// The side of a thumbnail, in pixels.
inline constexpr int kThumbnailSide = 50;

// The picture in the file squeezed to the thumbnail's square (nearest pixel, proportions not kept)
// over the background; null when the file cannot be read.
QPixmap PictureThumbnail(const std::string& path, const QColor& background);
// Shows the file's thumbnail on the button; an unreadable file leaves it empty, without a message.
void ShowThumbnail(const std::string& path, QAbstractButton* button);
