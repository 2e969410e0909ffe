// Opening and saving: formats by extension, suggested names, several frames, and saves that fail.
#include <filesystem>
#include <fstream>

#include "document/format_table.h"
#include "document/naming.h"
#include "kit/codecs/picture_files.h"
#include "support/gif_bomb.h"
#include "test_host.h"

namespace {

// Reads in binary and through stream buffer iterators, which skip no whitespace, so the comparison
// covers the exact bytes. A file that cannot be opened gives an empty string.
std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

class FilesTest : public DocumentTest {};

}  // namespace

TEST(FormatTable, ExtensionsMapToFormats) {
    // Opening and saving are looked up separately. An extension with no writable format gives -1
    // for saving, while opening reports FORMAT_UNKNOWN only if no format reads it: emf opens as
    // FORMAT_WMF but cannot be saved.
    struct Case {
        const char* path;
        int open;
        int save;
    } cases[] = {
        {"/p/photo.JPEG", FORMAT_JPG, FORMAT_JPG},
        {"/p/archive.tar.gz", FORMAT_UNKNOWN, -1},
        {"/p/noextension", FORMAT_UNKNOWN, -1},
        {"/my.pics/scan", FORMAT_UNKNOWN, -1},
        {"/p/a.Tif", FORMAT_TIF, FORMAT_TIF},
        {"/p/a.emf", FORMAT_WMF, -1},
        {"/p/a.wbmp", FORMAT_WBMP, FORMAT_WBMP},
        {"/p/a.WebP", FORMAT_WEBP, FORMAT_WEBP},
        {"/p/a.heif", FORMAT_HEIF, FORMAT_HEIF},
        {"/p/a.avif", FORMAT_AVIF, FORMAT_AVIF},
        {"/p/a.", FORMAT_UNKNOWN, -1},
    };
    // The cases also fix the parsing rules: letter case is ignored, only the last extension
    // counts, and a dot in a folder name, as in /my.pics/scan, is no extension.
    for (const Case& c : cases) {
        EXPECT_EQ(OpenFormatOfPath(c.path), c.open) << c.path;
        EXPECT_EQ(SaveFormatOfPath(c.path), c.save) << c.path;
    }
    EXPECT_EQ(FirstExtension(FORMAT_JPG), "jpg");
    // The row for all formats has no extension of its own and falls back to the first in its list.
    EXPECT_EQ(FirstExtension(kAllFormatsRow), "bmp");
    EXPECT_EQ(FirstExtension(FORMAT_WMF), "wmf");
    EXPECT_EQ(FirstExtension(FORMAT_UNKNOWN), "");
    EXPECT_FALSE(IsSavableFormat(FORMAT_WMF));
    EXPECT_EQ(FirstExtension(FORMAT_HEIF), "heic");
    // The save side has 13 entries: its own row for all supported files and the 13 formats without
    // WMF, which cannot be written.
    EXPECT_EQ(FileFilters(false).size(), 13u);
    // Positions count from 1: the row for all supported files comes first, then BMP, GIF, JPG and
    // PNG, which puts ICO at 6.
    EXPECT_EQ(FilterPosition(FileFilters(false), FORMAT_ICO), 6);
}

TEST(FormatTable, RowsComeFromTheCodecsInDialogOrder) {
    const std::vector<SFormatRow>& rows = FormatTable();
    // The indexing below relies on this size, so a wrong one ends the test.
    ASSERT_EQ(rows.size(), 16u);
    // Each side's "Supported files" names only what that side can do; any file can be opened.
    EXPECT_EQ(rows[0].filter_name, "Supported files");
    EXPECT_TRUE(rows[0].open && !rows[0].save);
    EXPECT_EQ(rows[0].patterns,
              "*.bmp;*.gif;*.jpg;*.jpeg;*.png;*.ico;*.tif;*.tiff;*.tga;*.pcx;*.wbmp;*.wmf;*.emf;*.webp;"
              "*.heic;*.heif;*.avif");
    EXPECT_TRUE(!rows[1].open && rows[1].save);
    EXPECT_EQ(rows[1].patterns,
              "*.bmp;*.gif;*.jpg;*.jpeg;*.png;*.ico;*.tif;*.tiff;*.tga;*.pcx;*.wbmp;*.webp;*.heic;*.heif;*.avif");
    // Two rows for supported files come before the formats, so format id n stands at index n + 1:
    // row 2 has id 1 and row 14 has id 13. The last row is left out because it is no format.
    for (size_t i = 2; i + 1 < rows.size(); ++i) EXPECT_EQ(rows[i].id, static_cast<int>(i - 1));
    EXPECT_EQ(rows.back().id, kAnyFileRow);
    EXPECT_EQ(rows.back().filter_name, "All files");
    EXPECT_TRUE(rows.back().open && !rows.back().save);
    // Uses the order just checked to find a format's row by its id.
    const auto row = [&rows](int id) { return rows[static_cast<size_t>(id) + 1]; };
    EXPECT_EQ(row(FORMAT_JPG).filter_name, "JPG files");
    EXPECT_EQ(row(FORMAT_TIF).patterns, "*.tif;*.tiff");
    EXPECT_EQ(row(FORMAT_WMF).filter_name, "WMF EMF files");
    EXPECT_FALSE(row(FORMAT_WMF).save);
    EXPECT_EQ(row(FORMAT_AVIF).filter_name, "AVIF files");
    EXPECT_TRUE(row(FORMAT_AVIF).save);
}

TEST(Naming, SuggestedNames) {
    // The title's own .jpg counts as part of the name, so the type's extension is added again and
    // not merged with it.
    EXPECT_EQ(UntitledFileName("Copy 3 of a.jpg", FORMAT_JPG), "Copy 3 of a.jpg.jpg");
    // A title that does not serve as a file name is replaced by UntitledImage, as with the slashes
    // here and the percent sign below. An unknown format adds no extension.
    EXPECT_EQ(UntitledFileName("http://host/x", FORMAT_PNG), "UntitledImage.png");
    EXPECT_EQ(UntitledFileName("Demo1", FORMAT_WBMP), "Demo1.wbmp");
    EXPECT_EQ(UntitledFileName("50% off", FORMAT_UNKNOWN), "UntitledImage");
    EXPECT_EQ(ThumbnailFileName("/p/cat.jpg"), "/p/tn_cat.jpg");
    EXPECT_EQ(ThumbnailFileName("cat.jpg"), "tn_cat.jpg");
    EXPECT_EQ(IconFileName("/p/cat.jpg"), "/p/icon_cat.ico");
    // The dot in the folder name must not be mistaken for the start of an extension.
    EXPECT_EQ(IconFileName("/my.pics/scan"), "/my.pics/icon_scan.ico");
    // Only the last extension is dropped, so one .jpg of the two remains.
    EXPECT_EQ(IconFileName("Copy 1 of cat.jpg.jpg"), "icon_Copy 1 of cat.jpg.ico");
    // Here .ico is appended and the old extension kept, unlike in IconFileName. A name that
    // already ends in .ico, in whatever case, stays as it is.
    EXPECT_EQ(WithIconExtension("/p/flower.jpg"), "/p/flower.jpg.ico");
    EXPECT_EQ(WithIconExtension("/p/flower.ICO"), "/p/flower.ICO");
    // A new type gives the name its own lower-case extension in place of the last one.
    EXPECT_EQ(FileNameForType("a.b.jpg", FORMAT_GIF), "a.b.gif");
    EXPECT_EQ(FileNameForType("lim20", FORMAT_PNG), "lim20.png");
    EXPECT_EQ(FileNameForType("/my.pics/scan", FORMAT_TIF), "/my.pics/scan.tif");
    // A leading dot starts a hidden file's name and no extension, so the new one is appended
    // instead of replacing the name.
    EXPECT_EQ(FileNameForType(".hidden", FORMAT_PNG), ".hidden.png");
    // An empty name stays empty and does not turn into a bare extension.
    EXPECT_EQ(FileNameForType("", FORMAT_GIF), "");
    // Rows that stand for no single format give no extension to switch to, so the name is left
    // alone.
    EXPECT_EQ(FileNameForType("scan.jpg", kAllFormatsRow), "scan.jpg");
    EXPECT_EQ(FileNameForType("scan.jpg", kAnyFileRow), "scan.jpg");
}

TEST_F(FilesTest, OpenReadsAFileByItsBytesWhateverItsName) {
    CTempFolder folder;
    ASSERT_TRUE(SavePicture(*SolidPicture(5, 4), folder / "scan.png", FORMAT_PNG));
    // Renaming takes the extension away, which leaves the file's bytes as the only clue to its
    // format.
    std::filesystem::rename(folder / "scan.png", folder / "scan");
    std::ofstream(folder / "noextension") << "data";
    // Whether the user picked a row for many types or the exact one, the result must be the same.
    for (const int chosen : {kAllFormatsRow, kAnyFileRow, int(FORMAT_PNG)}) {
        CPictureDocument doc(m_app, m_host);
        ASSERT_TRUE(doc.OnOpenDocument(folder / "scan", chosen)) << chosen;
        EXPECT_EQ(doc.GetPicture()->GetWidth(), 5u);
    }
    EXPECT_TRUE(m_host.m_messages.empty());
    // What no codec recognises is refused with a message, as is a file that is not there.
    CPictureDocument doc(m_app, m_host);
    EXPECT_FALSE(doc.OnOpenDocument(folder / "noextension"));
    EXPECT_FALSE(doc.OnOpenDocument(folder / "missing.png"));
    ASSERT_EQ(m_host.m_messages.size(), 2u);
    // The second message belongs to the missing file, since the messages come in the order of the
    // two attempts.
    EXPECT_NE(m_host.m_messages[1].find("missing.png"), std::string::npos);
    EXPECT_FALSE(doc.HasPicture());
}

TEST_F(FilesTest, SaveAsSuggestsANameForUntitledPictures) {
    CPictureDocument& source = Document(SolidPicture(8, 8), "a.jpg");
    source.GetPicture()->SetType(FORMAT_JPG);
    m_app.m_next_image_number = 3;
    // The duplicate takes number 3 for its title and then moves the counter to 4.
    source.OnDuplicate();
    ASSERT_EQ(m_host.Titles(), std::vector<std::string>{"Copy 3 of a.jpg"});
    EXPECT_EQ(m_app.m_next_image_number, 4);

    CPictureDocument& copy = *m_host.m_documents[0];
    EXPECT_EQ(copy.History().Level(), 0);
    // No dialog handler is set and nothing is saved, but the host still records the state it was
    // shown, which the checks below read.
    EXPECT_FALSE(copy.DoSave("", true));
    ASSERT_EQ(m_host.m_file_dialogs.size(), 1u);
    const SFileDialogState& shown = m_host.m_file_dialogs[0];
    // The copy is still a JPG picture, so that type chooses both the suggested extension and the
    // preselected filter.
    EXPECT_EQ(shown.m_file_name, "Copy 3 of a.jpg.jpg");
    EXPECT_EQ(shown.m_title, "Save image file");
    EXPECT_EQ(shown.m_filters[shown.m_filter_index - 1].name, "JPG files");
    EXPECT_EQ(shown.m_quality, 95);
}

TEST_F(FilesTest, SaveDialogWritesItsValuesBack) {
    CTempFolder folder;
    CPictureDocument& doc = Document(SolidPicture(8, 8), "picture");
    doc.SetPathName(folder / "drawing.wmf");
    doc.GetPicture()->SetType(FORMAT_WMF);
    // The dialog is cancelled after the user changed quality and size limit.
    m_host.m_file_dialog = [](SFileDialogState& state) {
        state.m_quality = 40;
        state.m_max_kb = 77;
        state.m_max_on = 1;
        return false;
    };
    EXPECT_FALSE(doc.DoSave(doc.GetPathName(), true));
    ASSERT_EQ(m_host.m_file_dialogs.size(), 1u);
    EXPECT_EQ(m_host.m_file_dialogs[0].m_file_name, folder / "drawing.wmf");
    // Cancelling still stores the size limit and its switch, but not the quality: that stays at 95
    // although the dialog was left at 40.
    EXPECT_EQ(m_app.m_settings.m_save_bytes, 77);
    EXPECT_TRUE(m_app.m_settings.m_save_max);
    EXPECT_EQ(m_app.m_settings.m_jpeg_quality, 95);

    // A metafile name is not writable: nothing is written, and the user is told why.
    m_host.m_file_dialog = [](SFileDialogState&) { return true; };
    EXPECT_FALSE(doc.DoSave("", true));
    ASSERT_EQ(m_host.m_messages.size(), 1u);
    EXPECT_NE(m_host.m_messages[0].find("drawing.wmf was not saved"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(folder / "drawing.wmf"));
}

TEST_F(FilesTest, FailedSaveKeepsTheExistingFile) {
    CTempFolder folder;
    const std::string path = folder / "keep.bmp";
    std::ofstream(path) << "the old file";
    // A picture without any pixels makes the save fail after the dialog has been confirmed.
    CPictureDocument& doc = Document(std::make_unique<CPicture>(), "keep.bmp");
    doc.SetPathName(path);
    m_host.m_file_dialog = [&](SFileDialogState& state) {
        state.m_file_name = path;
        return true;
    };
    EXPECT_FALSE(doc.DoSave("", true));
    EXPECT_EQ(m_host.m_messages.size(), 1u);
    // The old content must survive byte for byte, so the target may not be emptied before the new
    // data is ready.
    EXPECT_EQ(ReadFile(path), "the old file");
    EXPECT_FALSE(doc.IsSaved());
    // Exactly one entry in the folder means that the failed save left no temporary file beside the
    // old one.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
}

TEST_F(FilesTest, SaveAndReopen) {
    CTempFolder folder;
    CPictureDocument& doc = Document(SolidPicture(9, 7, {1, 2, 3, 0}), "Demo1");
    m_host.m_file_dialog = [&](SFileDialogState& state) {
        state.m_file_name = folder / "saved.png";
        // The position is looked up in the dialog's own list, so it stays right if formats are
        // added. It agrees with the extension typed above.
        state.m_filter_index = FilterPosition(state.m_filters, FORMAT_PNG);
        return true;
    };
    ASSERT_TRUE(doc.DoSave("", true)) << (m_host.m_messages.empty() ? "" : m_host.m_messages.back());
    // A successful save gives the document the new path and title and marks it as saved.
    EXPECT_EQ(doc.GetPathName(), folder / "saved.png");
    EXPECT_EQ(doc.GetTitle(), "saved.png");
    EXPECT_TRUE(doc.IsSaved());
    EXPECT_EQ(m_host.m_panes[STATUS_PANE_SIZE], "(9x7x24)  100%");
    // Only the start is compared because the time varies; it does expect the save to take less
    // than a second.
    EXPECT_EQ(m_host.m_panes[STATUS_PANE_TIME].rfind("Time (s): 0.", 0), 0u);

    CPictureDocument reopened(m_app, m_host);
    ASSERT_TRUE(reopened.OnOpenDocument(folder / "saved.png"));
    EXPECT_EQ(reopened.GetPicture()->GetWidth(), 9u);
    EXPECT_EQ(reopened.GetPicture()->GetPixelColor(4, 4, false), (RGBQUAD{1, 2, 3, 0}));
    // Opening asks the views to fit the picture anew instead of only repainting it.
    EXPECT_EQ(m_host.m_updates.back(), std::make_pair(&reopened, HINT_REFIT));
}

TEST_F(FilesTest, FramesOpenAsOneDocumentEach) {
    CTempFolder folder;
    const std::string path = folder / "anim.gif";
    // This vector owns the pictures, and the plain pointers beside it are only lent to the
    // encoder, so it has to outlive the call.
    std::vector<std::unique_ptr<CPicture>> frames;
    std::vector<CPicture*> pointers;
    for (uint8_t i = 0; i < 5; ++i) {
        frames.push_back(std::make_unique<CPicture>(6, 4, 8, FORMAT_GIF));
        frames.back()->SetGrayPalette();
        // Each frame is filled with one gray level, namely 0, 40, 80, 120 and 160, so that a pixel
        // tells which frame it came from.
        std::fill_n(frames.back()->GetBits(0), frames.back()->GetImageSize(), static_cast<uint8_t>(i * 40));
        pointers.push_back(frames.back().get());
    }
    {
        // The file object lives only in this block, so it is gone before the document opens the
        // same path.
        CDiskFile file;
        ASSERT_TRUE(file.Open(path, "wb"));
        std::string error;
        // Where GIF writing is not available the test is skipped, as it has no file to work on.
        if (!EncodePictures(file, pointers, FORMAT_GIF, false, &error)) GTEST_SKIP() << "GIF writing: " << error;
    }
    CPictureDocument doc(m_app, m_host);
    doc.SetPathName(path);
    ASSERT_TRUE(doc.OnOpenDocument(path));
    // The question comes once for the whole file. On OK the first frame stays in this document,
    // and the other four open as new documents numbered from 2.
    EXPECT_EQ(m_host.m_questions, std::vector<std::string>{"File with 5 images. Read all?"});
    EXPECT_EQ(m_host.Titles(),
              (std::vector<std::string>{"anim.gif (2)", "anim.gif (3)", "anim.gif (4)", "anim.gif (5)"}));
    EXPECT_EQ(doc.GetTitle(), "anim.gif");
    // New document i holds frame i + 1, so the expected greens are 40, 80, 120 and 160.
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(m_host.m_documents[i]->GetPicture()->GetPixelColor(0, 0, false).rgbGreen, (i + 1) * 40);

    // Cancel keeps the first frame only.
    m_host.m_answer_ok = false;
    CPictureDocument again(m_app, m_host);
    ASSERT_TRUE(again.OnOpenDocument(path));
    // The four documents are those of the first opening; the cancelled one has added none.
    EXPECT_EQ(m_host.m_documents.size(), 4u);
}

TEST_F(FilesTest, ReadAllRefusesMoreFramesThanTheBudgetAndKeepsTheFirst) {
    CTempFolder folder;
    const std::string path = folder / "bomb.gif";
    {
        // 24 frames of 6000 x 6000 pixels make 864 million, above the limit of 536 million. Each
        // frame alone has 36 million and fits, so the first one can still open.
        const std::vector<uint8_t> bomb = GifBomb(6000, 6000, 24);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bomb.data()), long(bomb.size()));
    }
    CPictureDocument doc(m_app, m_host);
    // Opening counts as a success even though the other frames are refused, because the first is
    // loaded.
    ASSERT_TRUE(doc.OnOpenDocument(path));
    // The user is asked first, and the refusal follows only once all frames are wanted.
    EXPECT_EQ(m_host.m_questions, std::vector<std::string>{"File with 24 images. Read all?"});
    EXPECT_TRUE(m_host.m_documents.empty());
    ASSERT_EQ(m_host.m_messages.size(), 1u);
    EXPECT_EQ(m_host.m_messages[0],
              "24 frames of 6000 x 6000 pixels are too many to read them all (864 million "
              "pixels; at most 536 million). Only the first frame is open.");
    EXPECT_EQ(doc.GetPicture()->GetWidth(), 6000u);
}
