// Thumbnail and icon files: a reduced copy of the picture is written; the document does not change.
#include <cstdint>

#include "catalogue/picture_operations.h"
#include "document/app_state.h"
#include "document/document.h"
#include "document/document_host.h"
#include "document/file_prompt.h"
#include "document/naming.h"
#include "document/text_format.h"
#include "kit/codecs/codec.h"

namespace {
constexpr const char* kOwnFileText =
    "%s is the picture's own file. A derived picture is written beside it under a name of its own.";
}  // namespace

std::string CPictureDocument::DerivedPictureBase() const {
    return m_path_name.empty() ? UntitledFileName(m_title, m_picture->GetType()) : m_path_name;
}

bool CPictureDocument::RefuseOwnFile(const std::string& path) {
    if (!IsSameFile(path, m_path_name)) return false;
    m_host.ShowMessage(FormatText(kOwnFileText, path.c_str()));
    return true;
}

bool CPictureDocument::SaveCopy(std::unique_ptr<CPicture> copy, const std::string& path) {
    std::unique_ptr<CPicture> own = ExchangePicture(std::move(copy));
    const bool saved = OnSaveDocument(path);
    m_picture = std::move(own);
    // The save showed the copy's size; the panes are the document's picture's again.
    UpdateStatusPanes();
    return saved;
}

void CPictureDocument::OnCreateThumbnail() {
    if (!CanReadPicture()) return;
    CSettings& settings = m_app.m_settings;
    std::string name = ThumbnailFileName(DerivedPictureBase());
    int format = m_picture->GetType();
    int quality = ChosenQuality(m_picture->GetJpegQuality(), settings.m_jpeg_quality);
    if (!PromptImageFile(m_app, m_host, name, false, &format, &quality, true) || RefuseOwnFile(name)) return;
    if (settings.m_thumbnail_height <= 0 || settings.m_thumbnail_width <= 0) return;

    auto copy = std::make_unique<CPicture>(*m_picture, true, true, true);
    // A size the kit refuses writes nothing: a "thumbnail" as large as the picture would be a surprise.
    if (!ReduceToThumbnail(*copy, static_cast<uint32_t>(settings.m_thumbnail_width),
                           static_cast<uint32_t>(settings.m_thumbnail_height), settings.m_thumbnail_aspect != 0)) {
        m_host.ShowMessage(copy->GetLastError());
        return;
    }
    copy->SetJpegQuality(static_cast<uint8_t>(quality));

    m_host.SetWaitCursor(true);
    SaveCopy(std::move(copy), name);
    m_host.SetWaitCursor(false);
    UpdateAllViews(HINT_REPAINT);
}

bool CPictureDocument::DoSaveIcon() {
    if (!CanReadPicture()) return false;
    std::string name = IconFileName(DerivedPictureBase());
    int quality = ChosenQuality(m_picture->GetJpegQuality(), m_app.m_settings.m_jpeg_quality);
    int iconIndex = 0;
    if (!PromptIconFile(m_app, m_host, name, iconIndex)) return false;
    // An icon is always an ICO file, whatever name was typed.
    name = WithIconExtension(name);
    if (RefuseOwnFile(name)) return false;
    m_picture->SetJpegQuality(static_cast<uint8_t>(quality));
    m_app.m_settings.m_jpeg_quality = quality;

    m_host.SetWaitCursor(true);
    auto copy = std::make_unique<CPicture>(*m_picture, true, true, true);
    if (!ReduceToIcon(*copy, IconSide(iconIndex))) {
        m_host.SetWaitCursor(false);
        m_host.ShowMessage(copy->GetLastError());
        return false;
    }
    // Nothing is deleted on failure: the copy is written to a temporary file first.
    const bool saved = SaveCopy(std::move(copy), name);
    m_host.SetWaitCursor(false);
    return saved;
}
