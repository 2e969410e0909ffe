// Loading, saving and duplicating a document's picture.
#include <cstdint>
#include <string>

#include "document/app_state.h"
#include "document/decode_guard.h"
#include "document/document.h"
#include "document/document_host.h"
#include "document/file_prompt.h"
#include "document/format_table.h"
#include "document/jpeg_size_limit.h"
#include "document/naming.h"
#include "document/text_format.h"
#include "effects/effect.h"
#include "kit/codecs/codec.h"
#include "kit/codecs/frame_reader.h"
#include "kit/codecs/picture_files.h"
#include "kit/frames_budget.h"

namespace {
constexpr const char* kReadAllFramesText = "File with %d images. Read all?";
constexpr const char* kFrameTitle = "%s (%d)";
// The first part is the reason AllFramesFit gave.
constexpr const char* kFirstFrameOnlyText = "%s. Only the first frame is open.";
constexpr const char* kDuplicateTitle = "Copy %d of %s";
constexpr const char* kNoWritableFormatText = "%s was not saved: its extension names no format that can be written.";
constexpr const char* kSaveAnywayText = "\n\nSave that file all the same?";
}  // namespace

bool CPictureDocument::OnNewDocument() {
    m_picture.reset();
    return true;
}

bool CPictureDocument::MakeBlankPicture(uint32_t width, uint32_t height, COLORREF background) {
    auto picture = std::make_unique<CPicture>();
    // Built apart from the document, so a refused size leaves the present picture alone. The
    // FillRect below covers the full width and height, which goes with KFill::Overwritten.
    if (!picture->Create(width, height, 24, FORMAT_UNKNOWN, KFill::Overwritten)) {
        m_host.ShowMessage(picture->GetLastError());
        return false;
    }
    CPixelWriter(*picture).FillRect(0, 0, width, height, RGBtoRGBQUAD(background));
    SetPicture(std::move(picture));
    UpdateAllViews(HINT_REFIT);
    UpdateStatusPanes();
    return true;
}

bool CPictureDocument::OnOpenDocument(const std::string& path, int chosenFormat) {
    const int format = chosenFormat > FORMAT_UNKNOWN ? chosenFormat : OpenFormatOfPath(path);
    // No message is shown here; the document keeps the picture it had.
    if (format < 0) return false;
    {
        // The inner scope ends this file object before LoadPicture opens the same path for itself.
        CDiskFile file;
        std::string error;
        // A file that cannot be opened skips the memory question and goes on to LoadPicture, whose
        // error is the one shown. Declining the question returns before the document's picture is
        // touched.
        if (OpenForReading(path, file, error) &&
            !ConfirmDecodeMemory(m_host, m_app.m_settings.m_decode_memory_percent, file, format))
            return false;
    }
    MeasureTime(0);
    auto picture = std::make_unique<CPicture>();
    LoadPicture(*picture, path, format);
    MeasureTime(1);
    if (!picture->IsValid()) {
        m_host.ShowMessage(picture->GetLastError());
        m_picture.reset();
        return false;
    }
    m_picture = std::move(picture);
    UpdateAllViews(HINT_REFIT);

    const long frames = m_picture->GetNumFrames();
    std::string tooMany;
    // Cancel is no failure: the first frame is already in this document and the function still
    // returns true.
    if (frames > 1 && m_host.AskOkCancel(FormatText(kReadAllFramesText, static_cast<int>(frames)))) {
        if (!AllFramesFit(*m_picture, tooMany)) {
            m_host.ShowMessage(FormatText(kFirstFrameOnlyText, tooMany.c_str()));
            return true;
        }
        const std::string fileName = FileNamePart(path);
        // One reader for every later frame: each is decoded once, from where the one before ended.
        CFrameReader reader;
        std::string openError;
        const bool opened = reader.Open(path, m_picture->GetType(), openError);
        // Frame 0 is the picture just loaded, so the loop starts at 1. Titles count from 1: a file
        // "a.gif" with three frames gives new documents "a.gif (2)" and "a.gif (3)".
        for (long frame = 1; frame < frames; ++frame) {
            CPictureDocument* doc = m_host.NewDocument();
            if (!doc) continue;
            auto framePicture = std::make_unique<CPicture>();
            if (opened) reader.Read(frame, *framePicture);
            doc->SetPicture(std::move(framePicture));
            doc->SetTitle(FormatText(kFrameTitle, fileName.c_str(), static_cast<int>(frame + 1)));
            // These documents have a title but no path, so without this mark ExistsOnlyInMemory
            // would be true for them.
            doc->MarkReadableAgain();
            doc->UpdateAllViews(HINT_REFIT);
        }
    }
    return true;
}

// Writes the file and nothing more: path, title and saved mark are left to DoSave. SaveCopy
// depends on that when it writes a derived picture through here.
bool CPictureDocument::OnSaveDocument(const std::string& path) {
    const int format = SaveFormatOfPath(path);
    if (!m_picture) return false;
    if (format < 0) {
        m_host.ShowMessage(FormatText(kNoWritableFormatText, path.c_str()));
        return false;
    }
    const CSettings& settings = m_app.m_settings;
    MeasureTime(0);
    // The privacy setting keeps the metadata out of the file, not out of the document.
    const SPictureMetadata withheld = settings.m_strip_metadata ? m_picture->GetMetadata() : SPictureMetadata{};
    // From here until the metadata is put back the picture itself is bare, so no return may be
    // added in between.
    if (settings.m_strip_metadata) m_picture->SetMetadata({});
    m_picture->SetDitherOnSave(settings.m_gif_dither);
    bool saved;
    bool declined = false;
    // The size limit applies to JPEG alone; other formats are written directly even when it is
    // switched on.
    if (settings.m_save_max && format == FORMAT_JPG) {
        const int32_t limit = JpegLimitBytes(settings.m_save_bytes);
        // The callback is handed the smallest attempt, and its answer says whether to write that
        // one although it exceeds the limit. A Cancel is remembered in declined.
        saved = SaveJpegWithinLimit(*m_picture, path, limit, [&](const SJpegAttempt& smallest) {
            declined = !m_host.AskOkCancel(JpegOversizeText(limit, smallest) + kSaveAnywayText);
            return !declined;
        });
    } else {
        saved = SavePicture(*m_picture, path, format);
    }
    // Has to come before UpdateStatusPanes, which reads the colour profile's name from this
    // metadata.
    if (settings.m_strip_metadata) m_picture->SetMetadata(withheld);
    MeasureTime(1);
    UpdateStatusPanes();
    // A user who declined the oversized file knows why nothing was saved, so only real failures
    // are reported.
    if (!saved && !declined) m_host.ShowMessage(m_picture->GetLastError());
    return saved;
}

bool CPictureDocument::DoSave(const std::string& path, bool replace) {
    if (!CanReadPicture()) return false;
    std::string name = path;
    const bool wasModified = m_modified;
    // A given path is not enough: a picture whose type has no writer, such as one from a format
    // that can only be read, also goes through the dialog.
    if (name.empty() || !IsSavableFormat(m_picture->GetType())) {
        name = m_path_name;
        // Only a save that will name the document suggests a name for an untitled picture;
        // otherwise the dialog starts with an empty one.
        if (replace && name.empty()) name = UntitledFileName(m_title, m_picture->GetType());
        int quality = ChosenQuality(m_picture->GetJpegQuality(), m_app.m_settings.m_jpeg_quality);
        int format = m_picture->GetType();
        // Cancel leaves the picture's quality and the quality setting unchanged. The format that
        // comes back is not used further, since OnSaveDocument goes by the extension of the name.
        if (!PromptImageFile(m_app, m_host, name, false, &format, &quality)) return false;
        m_picture->SetJpegQuality(static_cast<uint8_t>(quality));
        m_app.m_settings.m_jpeg_quality = quality;
    }
    // A failed save leaves no file behind (pictures are written to a temporary file first), and a file
    // that was there before stays as it was.
    m_host.SetWaitCursor(true);
    const bool saved = OnSaveDocument(name);
    m_host.SetWaitCursor(false);
    if (!saved) return false;
    // With replace the document now belongs to the written file. Without it the file is a copy,
    // and the document keeps its path and title.
    if (replace) SetPathName(name);
    else m_modified = wasModified;
    m_saved = true;
    m_recovered = false;
    DropRecoveryCopy();
    return true;
}

void CPictureDocument::OnDuplicate() {
    if (!CanReadPicture()) return;
    CPictureDocument* doc = m_host.NewDocument();
    if (!doc) return;
    // Only the picture is handed over. The duplicate starts without the original's undo history or
    // path, so it counts as existing only in memory until saved.
    doc->SetPicture(std::make_unique<CPicture>(*m_picture, true, true, true));
    // The number is taken after the new document exists, so a failed attempt uses none up. Number
    // 3 gives "Copy 3 of cat.png".
    doc->SetTitle(FormatText(kDuplicateTitle, m_app.UseImageNumber(), m_title.c_str()));
    doc->UpdateAllViews(HINT_REFIT);
}
