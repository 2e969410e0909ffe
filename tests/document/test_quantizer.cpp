// The octree quantizer and Decrease Bpp with an optimised palette.
#include <set>

#include "catalogue/picture_operations.h"
#include "kit/quantizer.h"
#include "test_host.h"

namespace {

std::vector<RGBQUAD> Quantize(const CPicture& picture, uint32_t colours, uint32_t* leaves = nullptr) {
    COctreeQuantizer quantizer(colours, 7);
    quantizer.AddImage(picture);
    std::vector<RGBQUAD> palette(colours);
    quantizer.BuildPalette(palette.data(), colours);
    if (leaves) *leaves = quantizer.LeafCount();
    return palette;
}

}  // namespace

TEST(Quantizer, TwoColourPaletteGivesExactlyThoseColours) {
    CPicture picture(10, 6, 8);
    picture.SetPaletteColor(3, RGBQUAD{10, 200, 30, 0});
    picture.SetPaletteColor(250, RGBQUAD{255, 0, 128, 0});
    for (uint32_t y = 0; y < 6; ++y)
        for (uint32_t x = 0; x < 10; ++x) picture.SetPixelIndex(x, y, (x + y) % 2 ? 3 : 250);
    uint32_t leaves = 0;
    const auto palette = Quantize(picture, 256, &leaves);
    EXPECT_EQ(leaves, 2u);
    // Depth first by child index: red 30, green 200, blue 10 lies in child 2, red 128, blue 255 in child 5.
    EXPECT_EQ(palette[0], (RGBQUAD{10, 200, 30, 0}));
    EXPECT_EQ(palette[1], (RGBQUAD{255, 0, 128, 0}));
    EXPECT_EQ(palette[2], RGBQUAD{});
}

TEST(Quantizer, ManyColoursReduceToTheLimit) {
    auto picture = PhotoLikePicture(64, 64);
    uint32_t leaves = 0;
    const auto palette = Quantize(*picture, 16, &leaves);
    EXPECT_LE(leaves, 16u);
    EXPECT_GE(leaves, 8u);
    // Every entry is an average of the picture's colours, so none is pure white.
    for (const RGBQUAD& entry : palette)
        EXPECT_FALSE(entry.rgbRed == 255 && entry.rgbGreen == 255 && entry.rgbBlue == 255);
}

TEST(Quantizer, AveragesOneLeafOverAVeryLargeCount) {
    // 64-bit sums: white everywhere stays white.
    auto picture = SolidPicture(4096, 4200, {255, 255, 255, 0});
    const auto palette = Quantize(*picture, 16);
    EXPECT_EQ(palette[0], (RGBQUAD{255, 255, 255, 0}));
}

TEST(DecreaseBpp, OptimisedPaletteOfAPictureWithAlpha) {
    // The alpha plane must not hide the colours from the quantizer.
    auto picture = SolidPicture(8, 8, {0, 0, 255, 0});
    for (uint32_t x = 0; x < 8; ++x) picture->SetPixelColor(x, 3, RGBQUAD{200, 100, 0, 0});
    ASSERT_TRUE(picture->AlphaCreate());
    DecreaseBppWithPalette(*picture, 8, true, false);
    ASSERT_EQ(picture->GetBpp(), 8u);
    EXPECT_EQ(picture->GetPixelColor(0, 0, false), (RGBQUAD{0, 0, 255, 0}));
    EXPECT_EQ(picture->GetPixelColor(5, 3, false), (RGBQUAD{200, 100, 0, 0}));
}

TEST(DecreaseBpp, OptimisedPaletteKeepsTheFewColoursExactly) {
    auto picture = SolidPicture(8, 8, {0, 0, 255, 0});
    for (uint32_t x = 0; x < 8; ++x) picture->SetPixelColor(x, 3, RGBQUAD{200, 100, 0, 0});
    DecreaseBppWithPalette(*picture, 4, true, false);
    ASSERT_EQ(picture->GetBpp(), 4u);
    EXPECT_EQ(picture->GetPixelColor(0, 0, false), (RGBQUAD{0, 0, 255, 0}));
    EXPECT_EQ(picture->GetPixelColor(5, 3, false), (RGBQUAD{200, 100, 0, 0}));
    // The entries the quantizer did not fill stay black.
    EXPECT_EQ(picture->GetPaletteColor(15), RGBQUAD{});
    EXPECT_FALSE(picture->AlphaPaletteIsEnabled());
}
