/*
 * Finds a picture in clipboard data, either as an image or as a copied local file. The enabling
 * test and the actual paste use the same file search, so they agree on which file counts.
 */
#include "acquire/clipboard_paste.h"

#include <QImage>
#include <QMimeData>
#include <QUrl>

#include "acquire/acquired_picture.h"
#include "document/format_table.h"
#include "kit/codecs/picture_files.h"

namespace {

constexpr const char* kNoPictureText = "The clipboard holds no picture";

// The first copied local file with a picture's extension; empty when there is none.
std::string CopiedPictureFile(const QMimeData* data) {
    if (!data->hasUrls()) return {};
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) continue;
        const std::string path = url.toLocalFile().toStdString();
        // Every readable format must be numbered above FORMAT_UNKNOWN for this test to hold.
        if (OpenFormatOfPath(path) > FORMAT_UNKNOWN) return path;
    }
    return {};
}

}  // namespace

bool ClipboardHasPicture(const QMimeData* data) {
    return data && (data->hasImage() || !CopiedPictureFile(data).empty());
}

std::unique_ptr<CPicture> PictureFromClipboard(const QMimeData* data, std::string& error) {
    if (data && data->hasImage()) {
        // An image that cannot be converted is not yet a failure: the search goes on to a copied
        // file.
        if (auto picture = ImageToPicture(qvariant_cast<QImage>(data->imageData()))) return picture;
    }
    const std::string path = data ? CopiedPictureFile(data) : std::string();
    if (path.empty()) {
        error = kNoPictureText;
        return nullptr;
    }
    auto picture = std::make_unique<CPicture>();
    if (!LoadPicture(*picture, path, OpenFormatOfPath(path))) {
        error = picture->GetLastError();
        return nullptr;
    }
    return picture;
}
