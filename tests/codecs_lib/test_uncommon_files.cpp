// Valid files in layouts the common paths do not take, made byte by byte here: TIFF samples of 12
// and 32 bits, floating point and 16-bit CMYK; GIF frames whose codes start wider than 8 bits.
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "codec_test_support.h"
#include "kit/codecs/picture_files.h"

namespace {

// A one-strip, uncompressed, little-endian TIFF of one row.
struct STiffRow {
    const char* name;
    uint16_t photometric;  // 1 grey, 2 RGB, 5 CMYK
    uint16_t samples;
    uint16_t bits;
    uint16_t sampleFormat;  // 1 unsigned, 3 floating point
    uint16_t extra;         // 2 when the last sample is alpha
    std::vector<uint8_t> row;
    std::vector<RGBQUAD> expected;  // colours left to right, alpha in rgbReserved (255 without)
};

std::vector<uint8_t> TiffFile(const STiffRow& c) {
    const uint32_t width = static_cast<uint32_t>(c.expected.size());
    std::vector<uint8_t> file = {'I', 'I', 42, 0, 8, 0, 0, 0};
    auto put16 = [&file](uint32_t v) {
        file.push_back(static_cast<uint8_t>(v));
        file.push_back(static_cast<uint8_t>(v >> 8));
    };
    auto put32 = [&](uint32_t v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
    constexpr uint32_t kPerSample = 0xFFFFFFFF;  // one value per sample, given in perSample
    struct SEntry {
        uint16_t tag, type;
        uint32_t value;
        uint16_t perSample = 0;
    };
    std::vector<SEntry> entries = {
        {256, 4, width},
        {257, 4, 1},
        {258, 3, kPerSample, c.bits},
        {259, 3, 1},
        {262, 3, c.photometric},
        {273, 4, 0},  // the strip's offset, known once the directory is laid out
        {277, 3, c.samples},
        {278, 4, 1},
        {279, 4, static_cast<uint32_t>(c.row.size())},
        {284, 3, 1},
    };
    if (c.extra) entries.push_back({338, 3, c.extra});
    entries.push_back({339, 3, kPerSample, c.sampleFormat});
    // Up to two shorts fit in an entry; more go after the directory.
    const uint32_t arrayBytes = c.samples > 2 ? c.samples * 2u : 0;
    const uint32_t arrays = 8 + 2 + static_cast<uint32_t>(entries.size()) * 12 + 4;
    const uint32_t pixels = arrays + 2 * arrayBytes;
    put16(static_cast<uint32_t>(entries.size()));
    uint32_t nextArray = arrays;
    for (const SEntry& e : entries) {
        put16(e.tag);
        put16(e.type);
        const bool perSample = e.value == kPerSample;
        put32(perSample ? c.samples : 1);
        if (e.tag == 273) {
            put32(pixels);
        } else if (perSample && arrayBytes) {
            put32(nextArray);
            nextArray += arrayBytes;
        } else if (perSample) {
            put32(c.samples == 2 ? e.perSample | uint32_t{e.perSample} << 16 : e.perSample);
        } else {
            put32(e.value);
        }
    }
    put32(0);  // no further directory
    for (uint32_t value : {uint32_t{c.bits}, uint32_t{c.sampleFormat}})
        for (uint32_t i = 0; arrayBytes && i < c.samples; ++i) put16(value);
    file.insert(file.end(), c.row.begin(), c.row.end());
    return file;
}

std::vector<uint8_t> Floats(std::initializer_list<float> values) {
    std::vector<uint8_t> bytes(values.size() * 4);
    std::memcpy(bytes.data(), values.begin(), bytes.size());
    return bytes;
}

std::vector<uint8_t> Words(std::initializer_list<uint16_t> values) {
    std::vector<uint8_t> bytes;
    for (uint16_t v : values) bytes.insert(bytes.end(), {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)});
    return bytes;
}

RGBQUAD Rgb(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) { return RGBQUAD{b, g, r, a}; }

TEST(UncommonTiff, WideFloatAndInkSamplesComeInAtEightBits) {
    const STiffRow cases[] = {
        // 12-bit samples pack two into three bytes: FFF 800 | 000 7FF
        {"Grey12",
         1,
         1,
         12,
         1,
         0,
         {0xFF, 0xF8, 0x00, 0x00, 0x07, 0xFF},
         {Rgb(255, 255, 255), Rgb(128, 128, 128), Rgb(0, 0, 0), Rgb(127, 127, 127)}},
        {"Rgb12", 2, 3, 12, 1, 0, {0xFF, 0xF0, 0x00, 0x80, 0x00}, {Rgb(255, 0, 128)}},
        {"GreyFloat",
         1,
         1,
         32,
         3,
         0,
         Floats({0.0f, 0.5f, 1.0f, 2.5f, -1.0f}),
         {Rgb(0, 0, 0), Rgb(128, 128, 128), Rgb(255, 255, 255), Rgb(255, 255, 255), Rgb(0, 0, 0)}},
        {"RgbFloatWithAlpha", 2, 4, 32, 3, 2, Floats({1.0f, 0.0f, 0.2f, 0.6f}), {Rgb(255, 0, 51, 153)}},
        {"Grey32", 1, 1, 32, 1, 0, {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0x80}, {Rgb(255, 255, 255), Rgb(128, 128, 128)}},
        // Inks: full cyan, full black, nothing, half magenta
        {"Cmyk16",
         5,
         4,
         16,
         1,
         0,
         Words({0xFFFF, 0, 0, 0, 0, 0, 0, 0xFFFF, 0, 0, 0, 0, 0, 0x8080, 0, 0}),
         {Rgb(0, 255, 255), Rgb(0, 0, 0), Rgb(255, 255, 255), Rgb(255, 127, 255)}},
    };
    for (const STiffRow& c : cases) {
        const std::vector<uint8_t> file = TiffFile(c);
        CPicture picture;
        ASSERT_TRUE(DecodePicture(picture, file.data(), file.size(), FORMAT_TIF))
            << c.name << ": " << picture.GetLastError();
        ASSERT_EQ(picture.GetWidth(), c.expected.size()) << c.name;
        EXPECT_EQ(picture.AlphaIsValid(), c.extra != 0) << c.name;
        for (uint32_t x = 0; x < c.expected.size(); ++x) {
            RGBQUAD seen = picture.GetPixelColor(x, 0, false);
            seen.rgbReserved = picture.AlphaIsValid() ? picture.AlphaGet(x, 0) : 255;
            EXPECT_EQ(seen, c.expected[x]) << c.name << " pixel " << x;
        }
    }
}

// GIF's LZW coding of pixels with an initial code size, the table growing as the format says.
std::vector<uint8_t> LzwCodes(const std::vector<uint8_t>& pixels, uint32_t initialSize) {
    const uint32_t clear = 1u << initialSize;
    std::vector<uint8_t> data;
    uint64_t bits = 0;
    uint32_t held = 0, width = initialSize + 1, next = clear + 2;
    auto put = [&](uint32_t code) {
        bits |= uint64_t{code} << held;
        for (held += width; held >= 8; held -= 8, bits >>= 8) data.push_back(static_cast<uint8_t>(bits));
    };
    std::map<std::pair<uint32_t, uint8_t>, uint32_t> table;
    put(clear);
    uint32_t current = pixels.at(0);
    for (size_t i = 1; i < pixels.size(); ++i) {
        const auto found = table.find({current, pixels[i]});
        if (found != table.end()) {
            current = found->second;
            continue;
        }
        put(current);
        table[{current, pixels[i]}] = next++;
        if (next > (1u << width) && width < 12) ++width;
        current = pixels[i];
    }
    put(current);
    put(clear + 1);
    if (held > 0) data.push_back(static_cast<uint8_t>(bits));
    return data;
}

// A GIF with a four-colour table whose full-screen frames are coded from the given code sizes.
std::vector<uint8_t> GifFile(uint16_t width, uint16_t height, const std::vector<uint8_t>& pixels,
                             std::initializer_list<uint8_t> codeSizes) {
    std::vector<uint8_t> file = {'G', 'I', 'F', '8', '9', 'a'};
    auto put16 = [&file](uint16_t v) {
        file.insert(file.end(), {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)});
    };
    put16(width);
    put16(height);
    file.insert(file.end(), {0x81, 0, 0, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255});
    for (uint8_t size : codeSizes) {
        file.push_back(0x2C);
        put16(0);
        put16(0);
        put16(width);
        put16(height);
        file.push_back(0);
        file.push_back(size);
        const std::vector<uint8_t> data = LzwCodes(pixels, size);
        for (size_t at = 0; at < data.size(); at += 255) {
            const size_t length = std::min<size_t>(255, data.size() - at);
            file.push_back(static_cast<uint8_t>(length));
            file.insert(file.end(), data.begin() + long(at), data.begin() + long(at + length));
        }
        file.push_back(0);
    }
    file.push_back(0x3B);
    return file;
}

TEST(UncommonGif, FramesWithWideInitialCodesRead) {
    constexpr uint16_t kWidth = 40, kHeight = 30;
    // Little repetition, so that the code table grows and the codes widen on the way.
    std::vector<uint8_t> pixels(kWidth * kHeight);
    uint32_t seed = 7;
    for (uint8_t& pixel : pixels) {
        seed = seed * 1103515245u + 12345u;
        pixel = static_cast<uint8_t>((seed >> 16) % 4);
    }
    const struct {
        const char* name;
        std::initializer_list<uint8_t> codeSizes;
    } cases[] = {{"Nine", {9}}, {"Eleven", {11}}, {"NarrowThenTen", {2, 10}}};
    for (const auto& c : cases) {
        const std::vector<uint8_t> file = GifFile(kWidth, kHeight, pixels, c.codeSizes);
        const long last = static_cast<long>(c.codeSizes.size()) - 1;
        CPicture picture;
        picture.SetFrame(last);
        ASSERT_TRUE(DecodePicture(picture, file.data(), file.size(), FORMAT_GIF))
            << c.name << ": " << picture.GetLastError();
        EXPECT_EQ(picture.GetNumFrames(), last + 1) << c.name;
        ASSERT_EQ(picture.GetWidth(), kWidth) << c.name;
        size_t wrong = 0;
        for (uint32_t y = 0; y < kHeight; ++y)
            for (uint32_t x = 0; x < kWidth; ++x)
                wrong += picture.GetPixelIndex(x, kHeight - 1 - y) != pixels[y * kWidth + x];
        EXPECT_EQ(wrong, 0u) << c.name;
    }
}

TEST(UncommonGif, CodesBeyondTwelveBitsStayRefused) {
    const std::vector<uint8_t> pixels(16, 1);
    std::vector<uint8_t> file = GifFile(4, 4, pixels, {9});
    file[13 + 12 + 10] = 12;  // the code size after the screen, its table and the image descriptor
    CPicture picture;
    EXPECT_FALSE(DecodePicture(picture, file.data(), file.size(), FORMAT_GIF));
    EXPECT_STRNE(picture.GetLastError(), "");
}

}  // namespace
