// Commands that make new documents: channel splits, Combine, FFT, alpha split, Duplicate, and the
// title counter they share.
#include "document/channel_commands.h"
#include "document/command_dispatch.h"
#include "document/commands.h"
#include "test_host.h"

namespace {

class ChannelsTest : public DocumentTest {};

}  // namespace

TEST_F(ChannelsTest, SplitsCombineFftAndDuplicatesShareTheCounter) {
    CPictureDocument& doc = Document(SolidPicture(8, 8, {30, 20, 10, 0}), "a.jpg");
    m_app.m_next_image_number = 4;
    ASSERT_TRUE(RunDocumentCommand(doc, ID_SPLIT_RGB));
    EXPECT_EQ(m_host.Titles(), (std::vector<std::string>{"Red Channel 5 from a.jpg", "Green Channel 5 from a.jpg",
                                                         "Blue Channel 5 from a.jpg"}));
    EXPECT_EQ(m_app.m_next_image_number, 5);
    EXPECT_EQ(m_host.m_documents[0]->GetPicture()->GetPixelColor(0, 0, false).rgbRed, 10);
    EXPECT_EQ(m_host.m_documents[2]->GetPicture()->GetPixelColor(0, 0, false).rgbRed, 30);
    EXPECT_EQ(doc.History().Level(), 0);

    // Combine takes the old number, then moves the counter on.
    SCombineChoice choice;
    for (int i = 0; i < 3; ++i) choice.colour[i] = {m_host.m_documents[i].get(), CHANNEL_GRAY};
    ASSERT_TRUE(CombineChannels(doc, choice));
    EXPECT_EQ(m_host.Titles().back(), "NewImage5");
    EXPECT_EQ(m_app.m_next_image_number, 6);
    EXPECT_EQ(m_host.m_documents.back()->GetPicture()->GetPixelColor(3, 3, false), (RGBQUAD{30, 20, 10, 0}));

    ASSERT_TRUE(RunDocumentCommand(doc, ID_SPLIT_CMYK));
    const auto titles = m_host.Titles();
    EXPECT_EQ(titles.size(), 8u);
    EXPECT_EQ(titles[6], "Y Channel 7 from a.jpg");

    // FFT with a real source only: the imaginary input is black.
    SFftChoice fft;
    EXPECT_FALSE(FourierTransform(doc, fft));
    fft.real = &doc;
    fft.magnitude = true;
    ASSERT_TRUE(FourierTransform(doc, fft));
    EXPECT_EQ(m_host.Titles().size(), 10u);
    EXPECT_EQ(m_host.Titles()[8], "FFT Phase 8");
    EXPECT_EQ(m_host.Titles()[9], "FFT Magnitude 8");

    doc.OnDuplicate();
    doc.OnDuplicate();
    EXPECT_EQ(m_host.Titles()[10], "Copy 8 of a.jpg");
    EXPECT_EQ(m_host.Titles()[11], "Copy 9 of a.jpg");
    EXPECT_EQ(m_app.m_next_image_number, 10);
}

TEST_F(ChannelsTest, AlphaSplitAndRefusedSources) {
    CPictureDocument& doc = Document(SolidPicture(4, 4), "b.png");
    EXPECT_FALSE(RunDocumentCommand(doc, ID_ALPHA_SPLIT));  // no alpha channel: disabled
    doc.GetPicture()->AlphaCreate();
    doc.GetPicture()->AlphaSet(0, 0, 17);
    ASSERT_TRUE(RunDocumentCommand(doc, ID_ALPHA_SPLIT));
    ASSERT_EQ(m_host.Titles(), std::vector<std::string>{"Alpha Channel 2 from b.png"});
    EXPECT_EQ(m_host.m_documents[0]->GetPicture()->GetPixelColor(0, 0, false).rgbRed, 17);

    // A source document without a picture is refused with a message; nothing is made.
    CPictureDocument empty(m_app, m_host);
    SCombineChoice choice;
    choice.colour = {SCombineSource{&doc, CHANNEL_RED}, SCombineSource{&empty, CHANNEL_GREEN},
                     SCombineSource{&doc, CHANNEL_BLUE}};
    EXPECT_FALSE(CombineChannels(doc, choice));
    EXPECT_EQ(m_host.m_messages.size(), 1u);
    EXPECT_EQ(m_host.m_documents.size(), 1u);
    EXPECT_EQ(m_app.m_next_image_number, 2);

    // Channels of different sizes do not combine: a message, no document.
    CPictureDocument other(m_app, m_host);
    other.SetPicture(SolidPicture(5, 4));
    choice.colour[1].doc = &other;
    EXPECT_FALSE(CombineChannels(doc, choice));
    EXPECT_EQ(m_host.m_messages.size(), 2u);
    EXPECT_EQ(m_host.m_documents.size(), 1u);
}
