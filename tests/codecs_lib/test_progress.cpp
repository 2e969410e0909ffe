// Progress and cancel while a large picture is read or written: the progress value the caller
// watches climbs through intermediate values, and a cancel ends a read cleanly.
#include <algorithm>
#include <functional>
#include <string>

#include "codec_test_support.h"
#include "kit/codecs/picture_files.h"
#include "kit/parallel.h"

namespace {

// A file in memory that notes the watched picture's progress at every read and write, and can
// set its cancel flag once a number of bytes have been read.
class CWatchingFile final : public CKitFile {
public:
    // The watched picture is held by reference, so it has to outlive this file. The tests declare
    // the picture first for that reason.
    CWatchingFile(std::vector<uint8_t> data, const CPicture& watched) : m_file(std::move(data)), m_watched(watched) {}

    // The progress is noted before the bytes are handed over, so each entry shows how far the
    // picture had come when the codec asked for more. A cancel is raised after the bytes are read
    // and does not shorten this read: the codec has to notice the request by itself.
    size_t Read(void* buffer, size_t size) override {
        Note();
        const size_t count = m_file.Read(buffer, size);
        m_bytes_read += count;
        // A limit of 0 switches cancelling off and keeps an empty m_cancel from being called. Once
        // past the limit, every further read asks again. Bytes read twice after a seek count
        // twice.
        if (m_cancel_after && m_bytes_read >= m_cancel_after) m_cancel();
        return count;
    }
    size_t Write(const void* buffer, size_t size) override {
        Note();
        return m_file.Write(buffer, size);
    }
    bool Seek(int64_t offset, int origin) override { return m_file.Seek(offset, origin); }
    int64_t Tell() const override { return m_file.Tell(); }
    int64_t Size() const override { return m_file.Size(); }

    void CancelAfter(size_t bytes, std::function<void()> cancel) {
        m_cancel_after = bytes;
        m_cancel = std::move(cancel);
    }
    const std::vector<long>& Seen() const { return m_seen; }

private:
    void Note() { m_seen.push_back(m_watched.GetProgress()); }

    CMemoryFile m_file;
    const CPicture& m_watched;
    std::vector<long> m_seen;
    size_t m_bytes_read = 0;
    size_t m_cancel_after = 0;
    std::function<void()> m_cancel;
};

struct SProgressCase {
    const char* name;
    int format;
    uint32_t bpp;
    bool writingReports;  // plain formats write so fast that only reading reports
};

// Noise compresses badly, so that every format reads and writes in many pieces.
CPicture NoisyPicture(uint32_t bpp) {
    CPicture picture = MakePattern(1200, 900, bpp);
    if (bpp == 24) {
        EXPECT_TRUE(picture.Noise(120));
    }
    return picture;
}

::testing::AssertionResult ClimbsThroughTheMiddle(const std::vector<long>& seen) {
    // Repeats are allowed, a drop is not. The order also matters for std::unique below, which
    // removes only neighbouring duplicates. For example 0, 0, 20, 20, 45, 70, 100 becomes 0, 20,
    // 45, 70, 100 and passes with three values in the middle, while 0, 50, 100 has one and fails.
    if (!std::is_sorted(seen.begin(), seen.end())) return ::testing::AssertionFailure() << "the progress went back";
    std::vector<long> values(seen);
    values.erase(std::unique(values.begin(), values.end()), values.end());
    const auto steps = std::count_if(values.begin(), values.end(), [](long value) { return value > 0 && value < 100; });
    if (steps < 3) return ::testing::AssertionFailure() << "only " << steps << " values between 0 and 100";
    return ::testing::AssertionSuccess();
}

class CodecProgress : public ::testing::TestWithParam<SProgressCase> {};

}  // namespace

TEST_P(CodecProgress, ReadingAndWritingRaiseTheProgressStepByStep) {
    CPicture source = NoisyPicture(GetParam().bpp);
    // While encoding, the progress is watched on the source picture; while decoding, further down,
    // on the picture being filled.
    CWatchingFile written({}, source);
    ASSERT_TRUE(EncodePicture(source, written, GetParam().format)) << source.GetLastError();
    if (GetParam().writingReports) {
        EXPECT_TRUE(ClimbsThroughTheMiddle(written.Seen())) << "writing";
    }

    std::vector<uint8_t> bytes;
    ASSERT_TRUE(EncodePicture(source, bytes, GetParam().format));
    CPicture read;
    CWatchingFile file(bytes, read);
    ASSERT_TRUE(DecodePicture(read, file, GetParam().format)) << read.GetLastError();
    EXPECT_EQ(read.GetWidth(), source.GetWidth());
    EXPECT_TRUE(ClimbsThroughTheMiddle(file.Seen())) << "reading";
}

TEST_P(CodecProgress, CancelStopsAReadAndKeepsThePictureThatWasThere) {
    CPicture source = NoisyPicture(GetParam().bpp);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(EncodePicture(source, bytes, GetParam().format));

    // The picture already there differs in size from the 1200 x 900 one in the file, so a partly
    // decoded result would show in the width and height as well as in the pixel.
    CPicture picture = MakePattern(40, 30, 24);
    const RGBQUAD corner = picture.GetPixelColor(5, 5);
    CWatchingFile file(bytes, picture);
    // A third of the bytes lets the read get under way but leaves plenty to do, so the cancel
    // arrives in the middle of decoding.
    file.CancelAfter(bytes.size() / 3, [&picture] { picture.RequestCancel(true); });
    EXPECT_FALSE(DecodePicture(picture, file, GetParam().format));
    EXPECT_STREQ(picture.GetLastError(), kCancelled);
    EXPECT_EQ(picture.GetWidth(), 40u);
    EXPECT_EQ(picture.GetHeight(), 30u);
    EXPECT_EQ(picture.GetPixelColor(5, 5), corner);
}

INSTANTIATE_TEST_SUITE_P(Formats, CodecProgress,
                         ::testing::Values(SProgressCase{"Jpeg", FORMAT_JPG, 24, true},
                                           SProgressCase{"Png", FORMAT_PNG, 24, true},
                                           SProgressCase{"Tiff", FORMAT_TIF, 24, true},
                                           SProgressCase{"Bmp", FORMAT_BMP, 24, false},
                                           SProgressCase{"Gif", FORMAT_GIF, 8, false}),
                         [](const auto& test) { return std::string(test.param.name); });
