// Thumbnail and icon files: a reduced copy of the picture is written; the document does not change.
#include <cstdint>

#include "catalogue/command_list.h"
#include "catalogue/tools.h"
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

std::unique_ptr<CPicture> CPictureDocument::DerivedCopy(int command) {
    const STool& tool = *FindToolByCommand(command);
    auto copy = std::make_unique<CPicture>(*m_picture, true, true, true);
    SToolInput input{*copy, CArguments(tool.params, {}, m_app.m_settings, *m_picture), m_app.m_settings};
    std::string error;
    if (tool.run(input, error)) return copy;
    m_host.ShowMessage(error.empty() ? copy->GetLastError() : error);
    return nullptr;
}

void CPictureDocument::OnCreateThumbnail() {
    if (!CanReadPicture()) return;
    std::string name = ThumbnailFileName(DerivedPictureBase());
    int format = m_picture->GetType();
    int quality = ChosenQuality(m_picture->GetJpegQuality(), m_app.m_settings.m_jpeg_quality);
    if (!PromptThumbnailFile(m_app, m_host, *m_picture, name, format, quality) || RefuseOwnFile(name)) return;

    // A size the kit refuses writes nothing: a "thumbnail" as large as the picture would be a surprise.
    std::unique_ptr<CPicture> copy = DerivedCopy(ID_CREATE_THUMBNAIL);
    if (!copy) return;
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
    if (!PromptIconFile(m_app, m_host, *m_picture, name)) return false;
    // An icon is always an ICO file, whatever name was typed.
    name = WithIconExtension(name);
    if (RefuseOwnFile(name)) return false;
    m_picture->SetJpegQuality(static_cast<uint8_t>(quality));
    m_app.m_settings.m_jpeg_quality = quality;

    std::unique_ptr<CPicture> copy = DerivedCopy(ID_SAVE_ICON);
    if (!copy) return false;
    m_host.SetWaitCursor(true);
    // Nothing is deleted on failure: the copy is written to a temporary file first.
    const bool saved = SaveCopy(std::move(copy), name);
    m_host.SetWaitCursor(false);
    return saved;
}
