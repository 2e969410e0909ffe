/*
 * Loads a picture file, resamples it to the thumbnail square and draws it over a background
 * colour. ShowThumbnail uses the button's own palette colour as that background, and turns a null
 * result into an empty icon.
 */
#include "platform/picture_thumbnail.h"

#include <QAbstractButton>
#include <QColor>
#include <QIcon>
#include <QImage>

#include "kit/codecs/picture_files.h"
#include "kit/picture.h"

namespace {
constexpr int kNearestPixel = 1;
}  // namespace

QPixmap PictureThumbnail(const std::string& path, const QColor& background) {
    CPicture picture;
    // The tests run left to right, so Resample is called only on a picture that has loaded.
    if (path.empty() || !LoadPicture(picture, path, FORMAT_UNKNOWN) ||
        !picture.Resample(kThumbnailSide, kThumbnailSide, kNearestPixel))
        return {};
    QImage image(kThumbnailSide, kThumbnailSide, QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    SDisplayBuffer target;
    target.pixels = reinterpret_cast<uint32_t*>(image.bits());
    target.width = image.width();
    target.height = image.height();
    // The stride counts 32-bit pixels, not bytes: a row of 50 pixels takes 200 bytes, which gives
    // 50.
    target.stride = image.bytesPerLine() / 4;
    if (!picture.Draw(target, 0, 0)) return {};
    return QPixmap::fromImage(image);
}

void ShowThumbnail(const std::string& path, QAbstractButton* button) {
    const QPixmap thumbnail = PictureThumbnail(path, button->palette().color(QPalette::Button));
    button->setIconSize(QSize(kThumbnailSide, kThumbnailSide));
    button->setIcon(thumbnail.isNull() ? QIcon() : QIcon(thumbnail));
}
