// A document's picture keeps its EXIF, XMP and colour profile through effects and the undo history,
// and the privacy setting keeps them out of the files it saves.
#include "document/effect_session.h"
#include "kit/codecs/picture_files.h"
#include "support/metadata_fixtures.h"
#include "test_host.h"

namespace {

class MetadataTest : public DocumentTest {
protected:
    CPictureDocument& Photo() {
        auto picture = SolidPicture(6, 4);
        picture->SetMetadata(PhoneMetadata(6, 4));
        return Document(std::move(picture), "photo.jpg");
    }
};

// An effect whose result is a new picture of its own, knowing nothing of metadata.
CEffectRun Enlarge(uint32_t width) {
    return [width](CPicture& source, std::unique_ptr<CPicture>& output) {
        output = std::make_unique<CPicture>(width, source.GetHeight(), 24);
        return CEffectResult::Done();
    };
}

}  // namespace

TEST_F(MetadataTest, EffectsAndTheHistoryKeepIt) {
    CPictureDocument& doc = Photo();
    const SPictureMetadata expected = doc.GetPicture()->GetMetadata();
    // Enough steps that the older ones are packed away.
    for (uint32_t width = 7; width <= 10; ++width) ASSERT_TRUE(RunDirectEffect(doc, Enlarge(width)));
    EXPECT_EQ(doc.GetPicture()->GetWidth(), 10u);
    EXPECT_EQ(doc.GetPicture()->GetMetadata(), expected);
    for (int step = 0; step < 4; ++step) doc.OnUndo();
    EXPECT_EQ(doc.GetPicture()->GetWidth(), 6u);
    EXPECT_EQ(doc.GetPicture()->GetMetadata(), expected);
    for (int step = 0; step < 4; ++step) doc.OnRedo();
    EXPECT_EQ(doc.GetPicture()->GetWidth(), 10u);
    EXPECT_EQ(doc.GetPicture()->GetMetadata(), expected);
    EXPECT_EQ(m_host.m_panes[STATUS_PANE_PROFILE], "Display P3");
}

TEST_F(MetadataTest, ThePrivacySettingKeepsItOutOfTheFileOnly) {
    CTempFolder folder;
    CPictureDocument& doc = Photo();
    const SPictureMetadata expected = doc.GetPicture()->GetMetadata();
    for (const bool strip : {false, true}) {
        m_app.m_settings.m_strip_metadata = strip;
        const std::string path = folder / (strip ? "stripped.jpg" : "kept.jpg");
        ASSERT_TRUE(doc.OnSaveDocument(path));
        const CPicture saved = LoadedPicture(path);
        ASSERT_TRUE(saved.IsValid());
        EXPECT_EQ(saved.GetMetadata().IsEmpty(), strip);
        EXPECT_EQ(doc.GetPicture()->GetMetadata(), expected);
    }
}
