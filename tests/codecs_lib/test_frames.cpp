// Several pictures in one file: animated GIF and multi-page TIFF, written and read back.
#include <memory>

#include "codec_test_support.h"
#include "kit/codecs/picture_files.h"
#include "kit/frame_source.h"
#include "kit/frames_budget.h"
#include "support/gif_bomb.h"

namespace {

std::vector<CPicture*> Pointers(std::vector<CPicture>& pictures) {
    std::vector<CPicture*> pointers;
    for (CPicture& picture : pictures) pointers.push_back(&picture);
    return pointers;
}

CPicture DecodeFrame(const std::vector<uint8_t>& bytes, long frame, int format) {
    CPicture picture;
    picture.SetFrame(frame);
    EXPECT_TRUE(DecodePicture(picture, bytes.data(), bytes.size(), format)) << picture.GetLastError();
    return picture;
}

// Frames like the sample animation: one picture lightened step by step, reduced to 8 bits, the
// colour of the corner pixel transparent, shown forth and back.
TEST(Frames, AnimatedGifWithSevenFramesAndThreeLoopsReadsBack) {
    std::vector<CPicture> steps;
    for (int step = 0; step < 4; ++step) {
        CPicture picture = MakePattern(48, 32, 24);
        if (step) {
            ASSERT_TRUE(picture.Light(22 * step, 100));
        }
        ASSERT_TRUE(picture.DecreaseBpp(8, false));
        picture.SetTransIndex(picture.GetPixelIndex(0, 0));
        picture.SetFrameDelay(step == 3 ? 44 : 22);
        picture.SetDisposalMethod(2);
        steps.push_back(picture);
    }
    std::vector<CPicture> sequence;
    for (int step : {0, 1, 2, 3, 2, 1, 0}) sequence.push_back(steps[static_cast<size_t>(step)]);
    sequence.front().SetLoops(3);
    CMemoryFile file;
    std::string error;
    ASSERT_TRUE(EncodePictures(file, Pointers(sequence), FORMAT_GIF, false, &error)) << error;

    for (long k = 0; k < 7; ++k) {
        const CPicture frame = DecodeFrame(file.Data(), k, FORMAT_GIF);
        const CPicture& expected = sequence[static_cast<size_t>(k)];
        EXPECT_EQ(frame.GetNumFrames(), 7);
        EXPECT_EQ(frame.GetLoops(), 3);
        EXPECT_EQ(frame.GetFrameDelay(), expected.GetFrameDelay()) << k;
        EXPECT_EQ(frame.GetDisposalMethod(), 2) << k;
        // Every frame covers the whole picture; only its own transparent pixels differ.
        for (uint32_t y = 0; y < 32; ++y)
            for (uint32_t x = 0; x < 48; ++x) {
                if (expected.GetPixelIndex(x, y) == expected.GetTransIndex()) continue;
                ASSERT_EQ(frame.GetPixelColor(x, y, false), expected.GetPixelColor(x, y, false))
                    << k << " at " << x << "," << y;
            }
    }
}

TEST(Frames, GifColourTablesGlobalOrPerFrame) {
    std::vector<CPicture> frames{MakePattern(16, 8, 4), MakePattern(16, 8, 4)};
    // The second frame's palette is a darker copy of the first.
    for (uint8_t i = 0; i < 16; ++i) {
        RGBQUAD entry = frames[0].GetPaletteColor(i);
        entry.rgbRed /= 2;
        entry.rgbGreen /= 2;
        entry.rgbBlue /= 2;
        frames[1].SetPaletteColor(i, entry);
    }
    CMemoryFile local;
    ASSERT_TRUE(EncodePictures(local, Pointers(frames), FORMAT_GIF, true));
    EXPECT_TRUE(SameColours(frames[1], DecodeFrame(local.Data(), 1, FORMAT_GIF)));

    // With one table the second frame takes the nearest colours of the first frame's palette.
    CMemoryFile shared;
    ASSERT_TRUE(EncodePictures(shared, Pointers(frames), FORMAT_GIF, false));
    const CPicture second = DecodeFrame(shared.Data(), 1, FORMAT_GIF);
    for (uint32_t x = 0; x < 16; ++x) {
        const RGBQUAD wanted = frames[1].GetPixelColor(x, 3);
        EXPECT_EQ(second.GetPixelColor(x, 3, false), frames[0].GetPaletteColor(frames[0].GetNearestIndex(wanted))) << x;
    }
    EXPECT_LT(local.Size(), shared.Size() + 200);
}

TEST(Frames, MultiPageTiffKeepsEachPageAsItWas) {
    std::vector<CPicture> pages{MakePattern(30, 20, 24), MakePattern(12, 40, 8), MakePattern(64, 3, 1, true)};
    pages[1].SetXDPI(200);
    CMemoryFile file;
    std::string error;
    ASSERT_TRUE(EncodePictures(file, Pointers(pages), FORMAT_TIF, false, &error)) << error;
    for (long k = 0; k < 3; ++k) {
        const CPicture page = DecodeFrame(file.Data(), k, FORMAT_TIF);
        EXPECT_EQ(page.GetNumFrames(), 3);
        EXPECT_EQ(page.GetBpp(), pages[static_cast<size_t>(k)].GetBpp()) << k;
        EXPECT_EQ(page.GetXDPI(), pages[static_cast<size_t>(k)].GetXDPI()) << k;
        EXPECT_TRUE(SameColours(pages[static_cast<size_t>(k)], page)) << k;
    }
}

// Frames made one at a time into the same picture, as a batch makes them: an encoder that held on
// to a frame after asking for the next would write the last one several times.
class CReusedFrame final : public CFrameSource {
public:
    explicit CReusedFrame(std::vector<CPicture> frames) : m_frames(std::move(frames)) {}
    long Count() const override { return static_cast<long>(m_frames.size()); }
    CPicture* Frame(long index, std::string&) override {
        EXPECT_EQ(index, m_next++);
        m_picture = m_frames[static_cast<size_t>(index)];
        return &m_picture;
    }

private:
    std::vector<CPicture> m_frames;
    CPicture m_picture;
    long m_next = 0;
};

TEST(Frames, FramesAreWrittenAsTheSourceMakesThem) {
    for (int format : {FORMAT_GIF, FORMAT_TIF}) {
        // The first frame is the smallest: a GIF's screen must still hold the largest.
        const std::vector<CPicture> frames{MakePattern(10, 6, 8), MakePattern(40, 9, 8), MakePattern(12, 30, 8)};
        CReusedFrame source(frames);
        CMemoryFile file;
        std::string error;
        ASSERT_TRUE(EncodePictures(file, source, format, true, &error)) << error;
        for (long k = 0; k < 3; ++k) {
            const CPicture& expected = frames[static_cast<size_t>(k)];
            const CPicture frame = DecodeFrame(file.Data(), k, format);
            EXPECT_EQ(frame.GetNumFrames(), 3) << format;
            if (format == FORMAT_GIF) {
                EXPECT_EQ(frame.GetWidth(), 40u);
                EXPECT_EQ(frame.GetHeight(), 30u);
                for (uint32_t y = 0; y < expected.GetHeight(); ++y)
                    for (uint32_t x = 0; x < expected.GetWidth(); ++x)
                        ASSERT_EQ(frame.GetPixelColor(x, 30 - expected.GetHeight() + y, false),
                                  expected.GetPixelColor(x, y, false))
                            << k << " at " << x << "," << y;
            } else {
                EXPECT_TRUE(SameColours(expected, frame)) << k;
            }
        }
    }
}

TEST(Frames, FormatsWithoutFramesRefuseSeveralPictures) {
    std::vector<CPicture> pictures{MakePattern(4, 4, 24), MakePattern(4, 4, 24)};
    CMemoryFile file;
    std::string error;
    EXPECT_FALSE(EncodePictures(file, Pointers(pictures), FORMAT_JPG, false, &error));
    EXPECT_NE(error, "");
    std::vector<CPicture*> withEmpty{&pictures[0], nullptr};
    for (int format : {FORMAT_GIF, FORMAT_TIF}) {
        error.clear();
        EXPECT_FALSE(EncodePictures(file, withEmpty, format, false, &error)) << format;
        EXPECT_NE(error, "") << format;
    }
}

}  // namespace

// Each frame of a GIF is as large as its screen, however little it draws: reading all of them
// counts frames x screen.
TEST(Frames, ReadingAllFramesHasABudgetOfFramesTimesCanvas) {
    std::string error;
    const std::vector<uint8_t> bomb = GifBomb(6000, 6000, 24);
    CPicture first;
    ASSERT_TRUE(DecodePicture(first, bomb.data(), bomb.size(), FORMAT_GIF)) << first.GetLastError();
    EXPECT_EQ(first.GetNumFrames(), 24);
    EXPECT_FALSE(AllFramesFit(first, error));
    EXPECT_NE(error.find("24 frames of 6000 x 6000 pixels"), std::string::npos) << error;

    const std::vector<uint8_t> few = GifBomb(6000, 6000, 3);
    ASSERT_TRUE(DecodePicture(first, few.data(), few.size(), FORMAT_GIF));
    EXPECT_TRUE(AllFramesFit(first, error));
}
