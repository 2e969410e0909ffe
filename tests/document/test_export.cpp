// Thumbnail and icon files.
#include "document/command_dispatch.h"
#include "document/commands.h"
#include "kit/codecs/picture_files.h"
#include "test_host.h"

namespace {

class ExportTest : public DocumentTest {};

}  // namespace

TEST_F(ExportTest, ThumbnailKeepsTheAspectAndLeavesTheDocumentAlone) {
    CTempFolder folder;
    CPictureDocument& doc = Document(SolidPicture(400, 300));
    doc.SetPathName(folder / "cat.jpg");
    doc.GetPicture()->SetType(FORMAT_JPG);
    // Kept to prove by address that the thumbnail is made from a separate picture and the
    // document's own is not replaced.
    const CPicture* own = doc.GetPicture();
    std::string suggested;
    m_host.m_file_dialog = [&](SFileDialogState& state) {
        suggested = state.m_file_name;
        EXPECT_TRUE(state.m_thumbnail);
        // m_filter_index counts from 1, hence the subtraction. The preselected type follows the
        // picture's own.
        EXPECT_EQ(state.m_filters[state.m_filter_index - 1].format, FORMAT_JPG);
        state.m_file_name = folder / "tn_cat.png";
        state.m_thumb_width = 50;
        // With the aspect kept, the height follows from the width: 50 * 300 / 400 = 37.5, which is
        // cut to 37.
        state.m_thumb_aspect = 1;
        return true;
    };
    ASSERT_TRUE(RunDocumentCommand(doc, ID_CREATE_THUMBNAIL));
    EXPECT_EQ(suggested, folder / "tn_cat.jpg");
    CPicture thumbnail = LoadedPicture(folder / "tn_cat.png");
    ASSERT_TRUE(thumbnail.IsValid()) << thumbnail.GetLastError();
    EXPECT_EQ(thumbnail.GetWidth(), 50u);
    EXPECT_EQ(thumbnail.GetHeight(), 37u);
    EXPECT_EQ(doc.GetPicture(), own);
    EXPECT_EQ(doc.GetPicture()->GetWidth(), 400u);
    EXPECT_EQ(doc.History().Level(), 0);
    // Unlike a normal save, writing the thumbnail does not rename the document.
    EXPECT_EQ(doc.GetTitle(), "cat.jpg");

    // Without the aspect option the size is taken as it is; a width of 0 writes nothing and says why.
    m_host.m_file_dialog = [&](SFileDialogState& state) {
        state.m_file_name = folder / "fixed.png";
        state.m_thumb_width = 80;
        state.m_thumb_height = 60;
        // With the option off, 80 x 60 is used as given, although a 4:3 picture would also allow
        // it.
        state.m_thumb_aspect = 0;
        return true;
    };
    doc.OnCreateThumbnail();
    EXPECT_EQ(LoadedPicture(folder / "fixed.png").GetHeight(), 60u);
    m_host.m_file_dialog = [&](SFileDialogState& state) {
        state.m_file_name = folder / "none.png";
        state.m_thumb_width = 0;
        return true;
    };
    const size_t messages = m_host.m_messages.size();
    doc.OnCreateThumbnail();
    EXPECT_FALSE(std::filesystem::exists(folder / "none.png"));
    EXPECT_EQ(m_host.m_messages.size(), messages + 1);
    // The refused width is still remembered in the settings, even though no file was written.
    EXPECT_EQ(m_app.m_settings.m_thumbnail_width, 0);
}

TEST_F(ExportTest, IconIsASquareOfTheChosenSize) {
    CTempFolder folder;
    CPictureDocument& doc = Document(SolidPicture(400, 300));
    doc.SetPathName(folder / "cat.jpg");
    m_host.m_icon_dialog = [](SIconDialogState& state) {
        // Index 3 gives an icon of 32 x 32. The 4:3 picture becomes a square, and the document's
        // picture keeps its size.
        state.m_icon_index = 3;
        return true;
    };
    // The message list is checked first because back() on an empty vector is undefined.
    ASSERT_TRUE(RunDocumentCommand(doc, ID_SAVE_ICON)) << (m_host.m_messages.empty() ? "" : m_host.m_messages.back());
    ASSERT_EQ(m_host.m_icon_dialogs.size(), 1u);
    EXPECT_EQ(m_host.m_icon_dialogs[0].m_file_name, folder / "icon_cat.ico");
    // The position of the ICO type in the filter list, counted from 1.
    EXPECT_EQ(m_host.m_icon_dialogs[0].m_filter_index, 6);
    CPicture icon = LoadedPicture(folder / "icon_cat.ico");
    ASSERT_TRUE(icon.IsValid()) << icon.GetLastError();
    EXPECT_EQ(icon.GetWidth(), 32u);
    EXPECT_EQ(icon.GetHeight(), 32u);
    EXPECT_EQ(m_app.m_settings.m_icon_size, 3);
    EXPECT_EQ(doc.GetPicture()->GetWidth(), 400u);

    // Cancelling after choosing 64x64 keeps the choice.
    m_host.m_icon_dialog = [](SIconDialogState& state) {
        state.m_icon_index = 4;
        return false;
    };
    EXPECT_FALSE(doc.DoSaveIcon());
    // The chosen index is stored even when the dialog is cancelled, so the next dialog can start
    // from it.
    EXPECT_EQ(m_app.m_settings.m_icon_size, 4);
}
