// WebP, HEIF and AVIF: round trips lossless and lossy with alpha, animated WebP frames, telling the
// formats apart by their first bytes, and damaged or oversized files.
#include <webp/encode.h>
#include <webp/mux.h>

#include <cstring>
#include <string>
#include <vector>

#include "codec_test_support.h"
#include "kit/codecs/codec.h"
#include "kit/codecs/frame_reader.h"
#include "kit/codecs/picture_files.h"
#include "kit/parallel.h"

namespace {

// A gradient with an alpha ramp, fully transparent pixels that still carry a colour among them.
CPicture GradientWithAlpha(uint32_t width, uint32_t height) {
    CPicture picture = MakePattern(width, height, 24);
    // EXPECT rather than ASSERT: an ASSERT returns without a value, which does not compile in a
    // function that returns a picture.
    EXPECT_TRUE(picture.AlphaCreate());
    // The alpha of row y is 64 + 3y, so row 46 of the 47-row picture gets 202. A height above 64
    // would wrap the byte: row 64 would give 256, which is stored as 0.
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) picture.AlphaSet(x, y, static_cast<uint8_t>(x < 4 ? 0 : 64 + y * 3));
    return picture;
}

// Sums the absolute alpha differences over the size of a, so b must be at least as large. The
// double cast keeps the pixel count out of 32-bit arithmetic; an empty a would give 0 / 0, not 0.
double MeanAlphaDifference(const CPicture& a, const CPicture& b) {
    double sum = 0;
    for (uint32_t y = 0; y < a.GetHeight(); ++y)
        for (uint32_t x = 0; x < a.GetWidth(); ++x) sum += std::abs(a.AlphaGet(x, y) - b.AlphaGet(x, y));
    return sum / (double(a.GetWidth()) * a.GetHeight());
}

// A failed encode is recorded as a test failure with the picture's own error text, and the test
// then goes on with whatever bytes there are.
std::vector<uint8_t> Encoded(CPicture& picture, int format) {
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(EncodePicture(picture, bytes, format)) << picture.GetLastError();
    return bytes;
}

// Restores the process-wide picture limit when a test that lowers it ends.
class CMaxPixelsGuard {
public:
    // The old limit is read in the initialiser, before the body replaces it; the other order would
    // save the new limit as the old one.
    explicit CMaxPixelsGuard(uint64_t limit) : m_previous(MaxPixels()) { SetMaxPixels(limit); }
    // Runs on an early return from a failed ASSERT too, so a lowered limit does not leak into the
    // tests that follow.
    ~CMaxPixelsGuard() { SetMaxPixels(m_previous); }
    // A copy would have a destructor of its own and put the old limit back while the original
    // guard is still in force.
    CMaxPixelsGuard(const CMaxPixelsGuard&) = delete;
    CMaxPixelsGuard& operator=(const CMaxPixelsGuard&) = delete;

private:
    uint64_t m_previous;
};

// One row of the parameter table for the lossy tests. The name becomes the end of the test's name,
// so it has to be unique and made of letters and digits; the tolerance bounds the alpha difference
// as well as the colour one.
struct SLossyCase {
    const char* name;
    int format;
    double tolerance;  // mean absolute difference per channel at quality 75
};

class LossyRoundTrip : public ::testing::TestWithParam<SLossyCase> {};

}  // namespace

// Both sides are odd, so a codec path that rounds sizes to even or halves the colour planes cannot
// reproduce the picture exactly. The alpha ramp runs from 64 in row 0 to 172 in row 36, beside
// four columns of 0.
TEST(ModernFormats, QualityHundredIsLosslessWithEveryPixelAndAlphaLevel) {
    for (int format : {FORMAT_WEBP, FORMAT_HEIF, FORMAT_AVIF}) {
        CPicture source = GradientWithAlpha(61, 37);
        source.SetJpegQuality(100);
        CPicture read = RoundTrip(source, format);
        EXPECT_EQ(read.GetType(), format);
        EXPECT_TRUE(read.AlphaIsValid()) << format;
        EXPECT_TRUE(SameColours(source, read)) << format;
    }
}

// The reader reports quality 100 for a lossless file, so saving the picture again stays lossless.
// A lossy WebP stream does not record the quality it was made with, and the reader reports 0 for
// it, not the 80 that was set.
TEST(WebpFiles, ALosslessFileSavesBackLosslessly) {
    CPicture source = MakePattern(20, 10, 24);
    source.SetJpegQuality(100);
    EXPECT_EQ(RoundTrip(source, FORMAT_WEBP).GetJpegQuality(), 100);
    source.SetJpegQuality(80);
    EXPECT_EQ(RoundTrip(source, FORMAT_WEBP).GetJpegQuality(), 0);
}

// The source marks transparency by palette index and has no alpha of its own. Each pixel is
// checked against its source index: 5 must come back as alpha 0, every other index as 255.
TEST(WebpFiles, APaletteTransparentEntryBecomesClearAlpha) {
    CPicture source = MakePattern(40, 30, 8);
    source.SetTransIndex(5);
    source.SetJpegQuality(100);
    const CPicture read = RoundTrip(source, FORMAT_WEBP);
    ASSERT_TRUE(read.AlphaIsValid());
    for (uint32_t y = 0; y < 30; ++y)
        for (uint32_t x = 0; x < 40; ++x)
            ASSERT_EQ(read.AlphaGet(x, y), source.GetPixelIndex(x, y) == 5 ? 0 : 255) << x << "," << y;
}

// Two round trips per format: an opaque picture must not gain an alpha channel, and a translucent
// one must keep its own.
TEST_P(LossyRoundTrip, StaysCloseAndKeepsAlphaAndOddSizes) {
    CPicture opaque = MakePattern(64, 48, 24);
    opaque.SetJpegQuality(75);
    const CPicture plain = RoundTrip(opaque, GetParam().format);
    EXPECT_EQ(plain.GetType(), GetParam().format);
    EXPECT_FALSE(plain.AlphaIsValid());
    EXPECT_LT(MeanDifference(opaque, plain), GetParam().tolerance);

    // With 63 x 47 the halved colour planes of lossy WebP are 32 x 24, which cover 64 x 48: the
    // extra column and row must not show up in the size read back. Only size and alpha are
    // compared here; colour closeness is checked on the opaque picture above.
    CPicture translucent = GradientWithAlpha(63, 47);
    translucent.SetJpegQuality(75);
    const CPicture read = RoundTrip(translucent, GetParam().format);
    ASSERT_TRUE(read.AlphaIsValid());
    EXPECT_EQ(read.GetWidth(), 63u);
    EXPECT_EQ(read.GetHeight(), 47u);
    EXPECT_LT(MeanAlphaDifference(translucent, read), GetParam().tolerance);
}

TEST_P(LossyRoundTrip, LowerQualityMakesSmallerFiles) {
    CPicture picture = MakePattern(64, 48, 24);
    // Noise gives the encoder fine detail to throw away, so that the two qualities lead to clearly
    // different sizes.
    ASSERT_TRUE(picture.Noise(60));
    picture.SetJpegQuality(90);
    const size_t fine = Encoded(picture, GetParam().format).size();
    picture.SetJpegQuality(20);
    EXPECT_LT(Encoded(picture, GetParam().format).size(), fine);
}

// The last argument names each instance after its case, which gives for example
// Formats/LossyRoundTrip.LowerQualityMakesSmallerFiles/Heif instead of a bare index.
INSTANTIATE_TEST_SUITE_P(Formats, LossyRoundTrip,
                         ::testing::Values(SLossyCase{"Webp", FORMAT_WEBP, 3.0}, SLossyCase{"Heif", FORMAT_HEIF, 3.0},
                                           SLossyCase{"Avif", FORMAT_AVIF, 3.0}),
                         [](const auto& test) { return std::string(test.param.name); });

// The animation is written with libwebp's own encoder, so the reader is checked against a file the
// kit had no part in making.
TEST(WebpFiles, AnAnimationIsReadAsItsFrames) {
    constexpr int kWidth = 24, kHeight = 16;
    // The third colour has alpha 0x80. Each frame handed to the encoder is a full canvas, so it
    // must come back as exactly that half-clear blue, not blended over the green before it.
    const uint32_t colours[] = {0xFFFF0000u, 0xFF00FF00u, 0x800000FFu};  // ARGB
    // Milliseconds, all multiples of ten, because the frame delay is checked in hundredths of a
    // second: 100, 250 and 40 must read as 10, 25 and 4.
    const int durations[] = {100, 250, 40};
    WebPAnimEncoderOptions options;
    ASSERT_TRUE(WebPAnimEncoderOptionsInit(&options));
    options.anim_params.loop_count = 2;
    WebPAnimEncoder* encoder = WebPAnimEncoderNew(kWidth, kHeight, &options);
    ASSERT_NE(encoder, nullptr);
    WebPConfig config;
    ASSERT_TRUE(WebPConfigInit(&config));
    // Lossless, so that the colours can be compared for equality further down.
    config.lossless = 1;
    // The encoder takes start times, not durations: the frames go in at 0, 100 and 350, and the
    // sum ends at 390.
    int timestamp = 0;
    for (int k = 0; k < 3; ++k) {
        WebPPicture frame;
        ASSERT_TRUE(WebPPictureInit(&frame));
        frame.width = kWidth;
        frame.height = kHeight;
        // Has to be set before the allocation, which otherwise makes YUV planes and leaves argb
        // without a buffer.
        frame.use_argb = 1;
        ASSERT_TRUE(WebPPictureAlloc(&frame));
        // A flat index covers the whole frame because WebPPictureAlloc sets the ARGB stride to the
        // width.
        for (int i = 0; i < kWidth * kHeight; ++i) frame.argb[i] = colours[k];
        EXPECT_TRUE(WebPAnimEncoderAdd(encoder, &frame, timestamp, &config));
        WebPPictureFree(&frame);
        timestamp += durations[k];
    }
    WebPData data;
    WebPDataInit(&data);
    // A null frame ends the animation. Its timestamp of 390 is what gives the last frame, started
    // at 350, its 40 ms.
    ASSERT_TRUE(WebPAnimEncoderAdd(encoder, nullptr, timestamp, nullptr));
    ASSERT_TRUE(WebPAnimEncoderAssemble(encoder, &data));
    // Copied before WebPDataClear frees the assembled file; all the reads below use this copy.
    const std::vector<uint8_t> bytes(data.bytes, data.bytes + data.size);
    WebPDataClear(&data);
    WebPAnimEncoderDelete(encoder);

    // Each frame alone, and all of them in order through one reader that decodes the animation once.
    CFrameReader inOrder;
    std::string openError;
    ASSERT_TRUE(inOrder.Open(bytes.data(), bytes.size(), FORMAT_WEBP, openError)) << openError;
    // Reads 0 to 2 decode frame k by itself, reads 3 to 5 take it from the shared reader: read 4
    // is frame 1. Both ways have to pass the same checks.
    for (long read = 0; read < 6; ++read) {
        const long k = read % 3;
        CPicture frame;
        if (read < 3) {
            frame.SetFrame(k);
            ASSERT_TRUE(DecodePicture(frame, bytes.data(), bytes.size(), FORMAT_WEBP))
                << k << ": " << frame.GetLastError();
        } else {
            ASSERT_TRUE(inOrder.Read(k, frame)) << k << ": " << frame.GetLastError();
        }
        EXPECT_EQ(frame.GetNumFrames(), 3);
        EXPECT_EQ(frame.GetLoops(), 2);
        EXPECT_EQ(frame.GetFrameDelay(), static_cast<uint32_t>(durations[k] / 10)) << k;
        const RGBQUAD pixel = frame.GetPixelColor(3, 3);
        // Unpacked from ARGB, with the alpha expected in rgbReserved: 0x800000FF stands for red 0,
        // green 0, blue 255 and alpha 128.
        const uint32_t expected = colours[k];
        EXPECT_EQ(pixel.rgbRed, (expected >> 16) & 0xFF) << k;
        EXPECT_EQ(pixel.rgbGreen, (expected >> 8) & 0xFF) << k;
        EXPECT_EQ(pixel.rgbBlue, expected & 0xFF) << k;
        EXPECT_EQ(pixel.rgbReserved, expected >> 24) << k;
    }
    CPicture beyond;
    // Frames count from 0, so 3 is one past the end; it must fail instead of falling back to
    // another frame.
    beyond.SetFrame(3);
    EXPECT_FALSE(DecodePicture(beyond, bytes.data(), bytes.size(), FORMAT_WEBP));

    CMemoryFile file(bytes);
    SPictureFacts facts;
    std::string error;
    // FORMAT_UNKNOWN leaves it to the function to find the format from the content.
    ASSERT_TRUE(ReadPictureFacts(file, FORMAT_UNKNOWN, facts, error)) << error;
    EXPECT_EQ(facts.format, FORMAT_WEBP);
    EXPECT_EQ(facts.frames, 3);
    EXPECT_EQ(facts.width, 24u);
}

// Gets the same facts in two ways, from the encoded file and from the decoded picture, and
// compares the whole structs. What a reader reports in one way it must also report in the other,
// with and without alpha.
TEST(ModernFormats, HeaderFactsAgreeWithTheDecode) {
    for (int format : {FORMAT_WEBP, FORMAT_HEIF, FORMAT_AVIF}) {
        for (bool alpha : {false, true}) {
            CPicture source = alpha ? GradientWithAlpha(32, 24) : MakePattern(32, 24, 24);
            const std::vector<uint8_t> bytes = Encoded(source, format);
            CMemoryFile file(bytes);
            SPictureFacts facts;
            std::string error;
            ASSERT_TRUE(ReadPictureFacts(file, FORMAT_UNKNOWN, facts, error)) << format << ": " << error;
            const CPicture decoded = DecodedPicture(bytes.data(), bytes.size());
            EXPECT_EQ(facts, FactsOf(decoded)) << format << (alpha ? " with alpha" : "");
        }
    }
}

TEST(ModernFormats, EncodedFilesAreRecognisedByTheirFirstBytes) {
    for (int format : {FORMAT_WEBP, FORMAT_HEIF, FORMAT_AVIF}) {
        CPicture picture = MakePattern(16, 16, 24);
        const std::vector<uint8_t> bytes = Encoded(picture, format);
        EXPECT_EQ(DetectPictureFormat(bytes.data(), bytes.size()), format);
        // Named wrongly, a file still opens as what it is.
        const CPicture read = DecodedPicture(bytes.data(), bytes.size(), FORMAT_PNG);
        EXPECT_EQ(read.GetType(), format);
    }
}

namespace {

// Builds an ISO media box: a big-endian 32-bit size that counts its own 8-byte header, a
// four-character type, then the payload. Six bytes of payload give the size 14, stored as 00 00 00
// 0E. The type must have at least four characters, as four are copied.
std::vector<uint8_t> Box(const char* type, const std::vector<uint8_t>& payload) {
    const uint32_t size = static_cast<uint32_t>(payload.size() + 8);
    std::vector<uint8_t> box(size);
    box[0] = uint8_t(size >> 24);
    box[1] = uint8_t(size >> 16);
    box[2] = uint8_t(size >> 8);
    box[3] = uint8_t(size);
    std::memcpy(box.data() + 4, type, 4);
    std::copy(payload.begin(), payload.end(), box.begin() + 8);
    return box;
}

std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> joined;
    for (const auto& part : parts) joined.insert(joined.end(), part.begin(), part.end());
    return joined;
}

// The terminating zero is left out, so that pieces can be joined without gaps.
std::vector<uint8_t> Text(const char* text) { return std::vector<uint8_t>(text, text + std::strlen(text)); }

// Works on its own copy. A keep above the size would append zeros instead of cutting.
std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t keep) {
    bytes.resize(keep);
    return bytes;
}

// The four zeros are the minor version. Compatible brands follow one another without a separator,
// four characters each, so "mif1heic" lists two and the whole box takes 8 + 4 + 4 + 8 = 24 bytes.
std::vector<uint8_t> FileType(const char* major, const char* compatible) {
    return Box("ftyp", Join({Text(major), {0, 0, 0, 0}, Text(compatible)}));
}

// A meta box whose primary item 1 has the given item type.
std::vector<uint8_t> MetaWithPrimary(const char* itemType) {
    // Four bytes of version and flags, then the 16-bit id of the primary item. The infe entry
    // below must carry the same id 1, or the primary item has no type to be found.
    const auto pitm = Box("pitm", {0, 0, 0, 0, 0, 1});
    // Version 2 of the entry, the one that holds a four-character item type: version and flags, id
    // 1, a protection index of 0, then the type.
    const auto infe = Box("infe", Join({{2, 0, 0, 0, 0, 1, 0, 0}, Text(itemType)}));
    const auto iinf = Box("iinf", Join({{0, 0, 0, 0, 0, 1}, infe}));
    // The handler box is all zeros and names no handler type, so recognition has to get by on the
    // item entries.
    return Box("meta", Join({{0, 0, 0, 0}, Box("hdlr", std::vector<uint8_t>(25, 0)), pitm, iinf}));
}

struct SRecognitionCase {
    const char* name;
    std::vector<uint8_t> head;
    int format;
};

}  // namespace

// Pins the precedence. The primary item's type outweighs the brands in both directions; without a
// meta box, an avif or avis major brand means AVIF, and a mif1 file is AVIF when it lists avif
// without heic. The cut case ends after 10 of 24 bytes, inside the major brand, and must stay
// unknown.
TEST(ModernFormats, RecognitionTellsWebpHeifAndAvifApart) {
    const SRecognitionCase cases[] = {
        {"webp", Join({Text("RIFF"), {40, 0, 0, 0}, Text("WEBPVP8 ")}), FORMAT_WEBP},
        {"riff wave", Join({Text("RIFF"), {40, 0, 0, 0}, Text("WAVEfmt ")}), FORMAT_UNKNOWN},
        {"heic", FileType("heic", "mif1heic"), FORMAT_HEIF},
        {"heix", FileType("heix", "mif1heix"), FORMAT_HEIF},
        {"hevc sequence", FileType("hevc", "msf1hevc"), FORMAT_HEIF},
        {"generic mif1", FileType("mif1", "mif1"), FORMAT_HEIF},
        {"avif", FileType("avif", "mif1miaf"), FORMAT_AVIF},
        {"avif sequence", FileType("avis", "msf1avis"), FORMAT_AVIF},
        {"mif1 listing only avif", FileType("mif1", "mif1avif"), FORMAT_AVIF},
        {"mif1 listing avif and heic", FileType("mif1", "mif1avifheic"), FORMAT_HEIF},
        {"mif1 listing avif, pictures hevc", Join({FileType("mif1", "mif1avif"), MetaWithPrimary("hvc1")}),
         FORMAT_HEIF},
        {"mif1 listing heic, pictures av1", Join({FileType("mif1", "mif1heic"), MetaWithPrimary("av01")}), FORMAT_AVIF},
        {"avif brand, pictures hevc", Join({FileType("avif", "mif1avif"), MetaWithPrimary("hvc1")}), FORMAT_HEIF},
        {"mp4 video", FileType("isom", "isomiso2mp41"), FORMAT_UNKNOWN},
        {"ftyp cut short", Cut(FileType("heic", "mif1heic"), 10), FORMAT_UNKNOWN},
    };
    for (const SRecognitionCase& c : cases)
        EXPECT_EQ(DetectPictureFormat(c.head.data(), c.head.size()), c.format) << c.name;
}

TEST(ModernFormats, TruncatedFilesAreRefusedWithAText) {
    for (int format : {FORMAT_WEBP, FORMAT_HEIF, FORMAT_AVIF}) {
        CPicture source = GradientWithAlpha(32, 24);
        const std::vector<uint8_t> bytes = Encoded(source, format);
        // The cuts range from 12 bytes to a file that lacks just its last byte, which must be
        // refused as well. The explicit size_t gives the list one element type.
        for (size_t keep : {size_t{12}, size_t{40}, bytes.size() / 2, bytes.size() - 1}) {
            CPicture picture = MakePattern(8, 8, 24);
            EXPECT_FALSE(DecodePicture(picture, bytes.data(), keep, format)) << format << " cut at " << keep;
            EXPECT_STRNE(picture.GetLastError(), "") << format << " cut at " << keep;
            EXPECT_EQ(picture.GetWidth(), 8u);  // the picture that was there stays
        }
    }
}

TEST(ModernFormats, PicturesOverTheSizeLimitAreRefused) {
    std::vector<std::vector<uint8_t>> files;
    for (int format : {FORMAT_WEBP, FORMAT_HEIF, FORMAT_AVIF}) {
        CPicture source = MakePattern(64, 48, 24);
        // Encoded while the usual limit still holds, so that the lowered one acts on the decoding
        // alone.
        files.push_back(Encoded(source, format));
    }
    // One row too few: 3008 pixels are allowed and the files have 3072.
    const CMaxPixelsGuard limit(64 * 47);
    for (const std::vector<uint8_t>& bytes : files) {
        CPicture picture;
        EXPECT_FALSE(DecodePicture(picture, bytes.data(), bytes.size()));
        EXPECT_STREQ(picture.GetLastError(), "Picture too large (64 x 48)");
    }
}

TEST(WebpFiles, AHugeCanvasIsRefusedBeforeItsPixelsAreDecoded) {
    // A lossless header for 16000 x 16000 followed by a few bytes that decode to nothing: only the
    // size check, which comes first, can name the size.
    const uint32_t bits = (16000 - 1) | ((16000u - 1) << 14);
    // The signature byte, then width - 1 and height - 1 in 14 bits each, lowest byte first. 15999
    // is 0x3E7F, so the four bytes are 7F FE 9F 0F, and the top four bits, for alpha and version,
    // stay 0.
    std::vector<uint8_t> chunk = {
        0x2F, uint8_t(bits), uint8_t(bits >> 8), uint8_t(bits >> 16), uint8_t(bits >> 24), 0, 0, 0, 0, 0};
    const uint32_t chunkSize = static_cast<uint32_t>(chunk.size());
    // The RIFF size leaves out its own 8-byte header: 4 for "WEBP", 8 for the chunk header and 10
    // for the chunk make 22. The chunk's length is even, so no padding byte follows.
    const uint32_t riffSize = 4 + 8 + chunkSize;
    const std::vector<uint8_t> file = Join({Text("RIFF"),
                                            {uint8_t(riffSize), uint8_t(riffSize >> 8), 0, 0},
                                            Text("WEBPVP8L"),
                                            {uint8_t(chunkSize), 0, 0, 0},
                                            chunk});
    const CMaxPixelsGuard limit(1'000'000);
    CPicture picture;
    EXPECT_FALSE(DecodePicture(picture, file.data(), file.size(), FORMAT_WEBP));
    EXPECT_STREQ(picture.GetLastError(), "Picture too large (16000 x 16000)");
}

TEST(WebpFiles, TooWideToWriteAndCancelledReadsSaySo) {
    // One pixel wider than WebP's 14-bit sizes allow; a height of 1 keeps the picture small.
    CPicture wide(16384, 1, 24);
    std::vector<uint8_t> bytes;
    EXPECT_FALSE(EncodePicture(wide, bytes, FORMAT_WEBP));
    EXPECT_NE(std::string(wide.GetLastError()).find("16383"), std::string::npos) << wide.GetLastError();

    CPicture source = MakePattern(64, 48, 24);
    bytes = Encoded(source, FORMAT_WEBP);
    CPicture picture = MakePattern(8, 8, 24);
    // Pressed before the decode starts, so the decoder must not clear the request on entry. The 8
    // x 8 picture has to survive the cancelled read.
    picture.RequestCancel(true);
    EXPECT_FALSE(DecodePicture(picture, bytes.data(), bytes.size(), FORMAT_WEBP));
    EXPECT_STREQ(picture.GetLastError(), kCancelled);
    EXPECT_EQ(picture.GetWidth(), 8u);
}
