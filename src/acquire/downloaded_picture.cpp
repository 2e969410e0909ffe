/*
 * Turns a block of downloaded bytes into open documents. The address serves only to pick a format
 * and a title; the bytes are checked against the memory limit, decoded and handed to a new
 * document. If there are more frames and the user agrees, a second reader goes over the same bytes
 * and opens further frames one by one.
 */
#include "acquire/downloaded_picture.h"

#include <QUrl>
#include <algorithm>
#include <memory>

#include "document/decode_guard.h"
#include "document/document.h"
#include "document/document_host.h"
#include "document/format_table.h"
#include "document/text_format.h"
#include "kit/codecs/frame_reader.h"
#include "kit/codecs/picture_files.h"
#include "kit/picture.h"

namespace {
constexpr const char* kReadAllFramesText = "File with %d images. Read all?";
constexpr const char* kFrameTitle = "%s (%d)";
}  // namespace

int DownloadFormatOf(const QString& address) {
    const QString path = QUrl::fromUserInput(address.trimmed()).path();
    const std::string name = path.section('/', -1).toStdString();
    // A lookup result below FORMAT_UNKNOWN is raised to it, so callers never see a smaller value.
    return std::max(OpenFormatOfPath(name), int(FORMAT_UNKNOWN));
}

bool OpenDownloadedPicture(CDocumentHost& host, const QString& address, const QByteArray& data, int memoryPercent) {
    if (data.isEmpty()) return false;
    const auto* bytes = reinterpret_cast<const uint8_t*>(data.constData());
    const size_t size = size_t(data.size());
    const int format = DownloadFormatOf(address);
    CBytesView file(bytes, size);
    if (!ConfirmDecodeMemory(host, memoryPercent, file, format)) return false;
    auto picture = std::make_unique<CPicture>();
    if (!DecodePicture(*picture, file, format)) {
        host.ShowMessage(picture->GetLastError());
        return false;
    }
    CPictureDocument* doc = host.NewDocument();
    if (!doc) return false;
    // Read before the move below, which leaves picture empty.
    const long frames = picture->GetNumFrames();
    const std::string title = address.toStdString();
    doc->SetPicture(std::move(picture));
    doc->SetTitle(title);
    doc->UpdateAllViews(HINT_REFIT);
    doc->UpdateStatusPanes();
    // Declining still returns true, because the first frame is already open.
    if (frames <= 1 || !host.AskOkCancel(FormatText(kReadAllFramesText, int(frames)))) return true;
    CFrameReader reader;
    std::string openError;
    if (!reader.Open(bytes, size, doc->GetPicture()->GetType(), openError)) return true;
    // Frame 0 is the document opened above. Titles count from 1, so index 1 is shown as (2), and a
    // frame that cannot be read is skipped without ending the loop.
    for (long frame = 1; frame < frames; ++frame) {
        auto framePicture = std::make_unique<CPicture>();
        if (!reader.Read(frame, *framePicture)) continue;
        CPictureDocument* frameDoc = host.NewDocument();
        if (!frameDoc) continue;
        frameDoc->SetPicture(std::move(framePicture));
        frameDoc->SetTitle(FormatText(kFrameTitle, title.c_str(), int(frame + 1)));
        frameDoc->UpdateAllViews(HINT_REFIT);
    }
    return true;
}
