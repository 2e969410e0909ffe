// Reading every frame in order through one reader: the same pictures as reading each frame alone,
// for work that grows with the frames, not with their square.
#include <memory>

#include "codec_test_support.h"
#include "kit/codecs/codec.h"
#include "kit/codecs/frame_reader.h"
#include "kit/codecs/picture_files.h"

namespace {

// A file in memory that counts the bytes read from it.
class CCountingFile final : public CKitFile {
public:
    explicit CCountingFile(std::vector<uint8_t> bytes) : m_file(std::move(bytes)) {}
    size_t Read(void* buffer, size_t size) override {
        // Counts what was really delivered, not what was asked for, so a short read at the end of
        // the file does not inflate the total.
        const size_t count = m_file.Read(buffer, size);
        m_read += count;
        return count;
    }
    // Accepts nothing: the file serves decoding only.
    size_t Write(const void*, size_t) override { return 0; }
    bool Seek(int64_t offset, int origin) override { return m_file.Seek(offset, origin); }
    int64_t Tell() const override { return m_file.Tell(); }
    int64_t Size() const override { return m_file.Size(); }
    uint64_t BytesRead() const { return m_read; }

private:
    CMemoryFile m_file;
    uint64_t m_read = 0;
};

// The pointers refer to the caller's pictures, so the vector must not grow or shrink until
// encoding is done.
std::vector<uint8_t> EncodeFrames(std::vector<CPicture>& frames, int format, bool localTables = false) {
    std::vector<CPicture*> pointers;
    for (CPicture& frame : frames) pointers.push_back(&frame);
    CMemoryFile file;
    std::string error;
    EXPECT_TRUE(EncodePictures(file, pointers, format, localTables, &error)) << error;
    return file.TakeData();
}

// The fatal checks leave only this function, and the calling test goes on with its next frame.
// Sizes are compared first because the pixel loop uses the expected size for both pictures.
void ExpectSamePicture(const CPicture& actual, const CPicture& expected, long frame) {
    ASSERT_EQ(actual.GetWidth(), expected.GetWidth()) << "frame " << frame;
    ASSERT_EQ(actual.GetHeight(), expected.GetHeight()) << "frame " << frame;
    ASSERT_EQ(actual.GetBpp(), expected.GetBpp()) << "frame " << frame;
    EXPECT_EQ(actual.GetNumFrames(), expected.GetNumFrames());
    EXPECT_EQ(actual.GetFrameDelay(), expected.GetFrameDelay()) << "frame " << frame;
    for (uint32_t y = 0; y < expected.GetHeight(); ++y)
        for (uint32_t x = 0; x < expected.GetWidth(); ++x) {
            const RGBQUAD a = actual.GetPixelColor(x, y), b = expected.GetPixelColor(x, y);
            ASSERT_TRUE(a.rgbRed == b.rgbRed && a.rgbGreen == b.rgbGreen && a.rgbBlue == b.rgbBlue &&
                        a.rgbReserved == b.rgbReserved)
                << "frame " << frame << " at " << x << "," << y;
        }
}

// Frames of changing sizes and disposal methods, with a transparent colour; with local tables
// the later frames force composing in colour part of the way through.
std::vector<CPicture> Animation(bool changingPalettes) {
    std::vector<CPicture> frames;
    // The first frame is both the widest and the tallest, so every later one fits inside its 40 x
    // 30.
    const uint32_t sizes[][2] = {{40, 30}, {20, 12}, {33, 25}, {8, 30}, {40, 5}, {25, 25}, {12, 18}};
    for (size_t k = 0; k < std::size(sizes); ++k) {
        CPicture frame = MakePattern(sizes[k][0], sizes[k][1], 8);
        // Frames 0 to 2 keep the common palette of MakePattern. From frame 3 on one channel is k *
        // 20, 60 to 120, so each of these frames has a table of its own.
        if (changingPalettes && k >= 3)
            for (uint32_t i = 0; i < 256; ++i)
                frame.SetPaletteColor(static_cast<uint8_t>(i), RGBQUAD{static_cast<uint8_t>(i), 7, uint8_t(k * 20), 0});
        // Gives 0, 6, 5, 4, 3, 2, 1 for the seven frames, so the transparent index changes with
        // every frame.
        frame.SetTransIndex(static_cast<long>(k * 13 % 7));
        // Runs through 0, 1, 2, 3, 0, 1, 2, so each of the four values occurs and three of them
        // occur twice.
        frame.SetDisposalMethod(static_cast<uint8_t>(k % 4));
        // A different delay for each frame, 10 to 16, shows up a frame returned in place of
        // another.
        frame.SetFrameDelay(static_cast<uint32_t>(10 + k));
        frames.push_back(frame);
    }
    return frames;
}

struct SInOrderCase {
    // Becomes part of the test's name, where GoogleTest accepts no spaces or punctuation.
    const char* name;
    int format;
    bool changingPalettes;
};

class FramesInOrder : public testing::TestWithParam<SInOrderCase> {};

TEST_P(FramesInOrder, EachFrameIsTheFrameReadAlone) {
    std::vector<CPicture> frames = Animation(GetParam().changingPalettes);
    const std::vector<uint8_t> bytes = EncodeFrames(frames, GetParam().format, GetParam().changingPalettes);
    // One reader serves the whole loop and may carry state from frame to frame, while the picture
    // it is compared with is decoded from scratch each time. A leftover from an earlier frame
    // would therefore show as a difference.
    CFrameReader reader;
    std::string error;
    ASSERT_TRUE(reader.Open(bytes.data(), bytes.size(), GetParam().format, error)) << error;
    for (long k = 0; k < static_cast<long>(frames.size()); ++k) {
        CPicture alone;
        alone.SetFrame(k);
        ASSERT_TRUE(DecodePicture(alone, bytes.data(), bytes.size(), GetParam().format)) << alone.GetLastError();
        CPicture inOrder;
        ASSERT_TRUE(reader.Read(k, inOrder)) << inOrder.GetLastError();
        ExpectSamePicture(inOrder, alone, k);
    }
    CPicture past;
    // One past the last index has to fail with a message, not repeat the last frame.
    EXPECT_FALSE(reader.Read(static_cast<long>(frames.size()), past));
    EXPECT_NE(std::string(past.GetLastError()).find("no "), std::string::npos) << past.GetLastError();
}

INSTANTIATE_TEST_SUITE_P(Formats, FramesInOrder,
                         testing::Values(SInOrderCase{"GifOneTable", FORMAT_GIF, false},
                                         SInOrderCase{"GifTablesChangingMidway", FORMAT_GIF, true},
                                         SInOrderCase{"TiffPages", FORMAT_TIF, false}),
                         [](const testing::TestParamInfo<SInOrderCase>& param) { return param.param.name; });

// A file of one picture reads as frame 0 through the reader of every format that can be written.
TEST(FramesInOrder, AStillPictureIsFrameZeroAlone) {
    for (const int format : {FORMAT_PNG, FORMAT_BMP, FORMAT_JPG, FORMAT_WEBP, FORMAT_HEIF, FORMAT_AVIF}) {
        SCOPED_TRACE(FindCodec(format)->Name());
        CPicture picture = MakePattern(24, 16, 24);
        std::vector<uint8_t> bytes;
        if (!EncodePicture(picture, bytes, format)) continue;  // no encoder for it on this machine
        // The reference is the decoded picture, not the pattern, so that lossy formats can be
        // compared exactly too.
        CPicture alone = DecodedPicture(bytes.data(), bytes.size(), format);
        ASSERT_TRUE(alone.IsValid()) << alone.GetLastError();
        CFrameReader reader;
        std::string error;
        ASSERT_TRUE(reader.Open(bytes.data(), bytes.size(), format, error)) << error;
        CPicture first;
        ASSERT_TRUE(reader.Read(0, first)) << first.GetLastError();
        ExpectSamePicture(first, alone, 0);
    }
}

// Bytes read to decode every frame of a file of count small frames, in order.
uint64_t BytesReadForAllFrames(int format, long count) {
    std::vector<CPicture> frames;
    for (long k = 0; k < count; ++k) {
        CPicture frame = MakePattern(16, 8, 8);
        // Row 0 of the pattern holds 0, 3, 6 and so on up to 45, never 1, so this changes a pixel
        // in each frame and makes neighbouring frames differ.
        frame.SetPixelIndex(static_cast<uint32_t>(k % 16), 0, 1);
        frames.push_back(frame);
    }
    // Encoding is finished before the counter exists, so only decoding is counted. The file is
    // declared ahead of the decoder that reads from it and so outlives it.
    CCountingFile file(EncodeFrames(frames, format));
    const std::unique_ptr<CFrameDecoder> decoder = FindCodec(format)->DecodeInOrder(file);
    for (long k = 0; k < count; ++k) {
        CPicture picture;
        picture.SetFrame(k);
        EXPECT_TRUE(decoder->Decode(picture)) << picture.GetLastError();
        // Zero tells the caller that decoding failed; its check for a count above zero then stops
        // the test.
        if (!picture.IsValid()) return 0;
    }
    return file.BytesRead();
}

TEST(FramesInOrder, TwiceTheFramesCostTwiceTheReading) {
    for (const int format : {FORMAT_GIF, FORMAT_TIF}) {
        const uint64_t thousand = BytesReadForAllFrames(format, 1000);
        const uint64_t twoThousand = BytesReadForAllFrames(format, 2000);
        ASSERT_GT(thousand, 0u);
        // Reading each frame alone would read about four times as much for twice the frames.
        EXPECT_LT(twoThousand, thousand * 5 / 2) << "format " << format << ": " << thousand << " then " << twoThousand;
    }
}

}  // namespace
