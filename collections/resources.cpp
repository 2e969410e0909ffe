// The editor's built-in pictures: the workspace tile and one sample picture per format that the
// Help > Samples commands open and the two sample files are made from.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "collections.h"
#include "kit/codecs/picture_files.h"

namespace {

constexpr float kPi = 3.14159265f;

template <typename PixelFunction>
CImageF Paint(int width, int height, PixelFunction pixel) {
    CImageF image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.At(x, y) = pixel(float(x) + 0.5f, float(y) + 0.5f);
    return image;
}

// Coverage of a shape from its signed distance, one pixel of soft edge.
float Cover(float distance) { return Clamp01(0.5f - distance); }

// Gives a 24-bit picture an alpha plane from a coverage function (rows from the top).
template <typename CoverageFunction>
void AddAlpha(CPicture& picture, CoverageFunction coverage) {
    picture.AlphaCreate();
    const long width = long(picture.GetWidth()), height = long(picture.GetHeight());
    for (long y = 0; y < height; ++y)
        for (long x = 0; x < width; ++x)
            picture.AlphaSet(x, height - 1 - y, uint8_t(std::lround(255 * coverage(float(x) + 0.5f, float(y) + 0.5f))));
}

// The workspace tile: quilted diamonds with a soft relief and a faint cloud. Only the lightness
// matters once the workspace tints it, so it stays in calm mid greys that keep the caption legible.
CImageF MakeWorkspaceTile(int side) {
    const CPeriodicNoise noise(131);
    const int diamonds = 4;
    HeightField relief(size_t(side) * side);
    CImageF image = Paint(side, side, [&](float x, float y) {
        const float u = x / float(side), v = y / float(side);
        // Distance to the nearest quilting seam of a diamond lattice that repeats with the tile.
        const float a = std::fabs(std::sin(kPi * diamonds * (u + v)));
        const float b = std::fabs(std::sin(kPi * diamonds * (u - v)));
        const float seam = std::min(a, b);
        const float puff = SmoothStep(0.0f, 0.6f, seam);
        const float cloud = noise.Fbm(u, v, 2, 2, 5);
        relief[size_t(y) * side + size_t(x)] = 2.5f * puff + 1.5f * cloud;
        return Rgb{150, 158, 170} * (0.9f + 0.12f * cloud + 0.06f * puff);
    });
    ShadeRelief(image, relief, 0.3f);
    return image;
}

// A quiet valley at dusk: graded sky, a low sun and three ranges of hills.
CImageF MakeValley(int width, int height) {
    const CPeriodicNoise noise(137);
    return Paint(width, height, [&](float x, float y) {
        const float u = x / float(width), v = y / float(height);
        Rgb colour = Ramp({{58, 72, 140}, {196, 120, 132}, {252, 196, 120}}, v * 1.6f);
        const float sun = std::hypot(x - 0.68f * float(width), y - 0.52f * float(height));
        colour = Mix(colour, Rgb{255, 236, 170}, Cover(sun - 0.09f * float(height)));
        colour = colour + Rgb{60, 40, 10} * std::exp(-sun / (0.25f * float(height)));
        const Rgb ranges[] = {{128, 96, 132}, {86, 70, 104}, {44, 52, 66}};
        for (int i = 0; i < 3; ++i) {
            const float ridge = 0.5f + 0.13f * float(i) + 0.08f * noise.Fbm(u, float(i) * 0.3f, 2 + i, 2, 5);
            colour = Mix(colour, ranges[i], Cover((ridge - v) * float(height)));
        }
        return colour;
    });
}

// A summer meadow under a cloudy sky, the kind of picture a JPEG is made for.
CImageF MakeMeadow(int width, int height) {
    const CPeriodicNoise noise(139);
    const CImageF sky = MakeSky(width, height);
    return Paint(width, height, [&](float x, float y) {
        const float u = x / float(width), v = y / float(height);
        const float horizon = 0.62f + 0.04f * noise.Fbm(u, 0.5f, 3, 1, 4);
        const float grass = noise.Fbm(u * 1.0f, v, 24, 6, 4);
        const float flowers = noise.Worley(u, v, 40, 20).f1;
        Rgb ground = Ramp({{120, 150, 70}, {70, 120, 40}, {40, 80, 30}}, (v - horizon) * 2.5f + 0.2f * grass);
        ground = Mix(ground, Rgb{240, 210, 60}, Cover((flowers - 0.08f) * 30) * SmoothStep(0.7f, 0.9f, v));
        return Mix(sky.At(int(x), int(y)), ground, Cover((horizon - v) * float(height)));
    });
}

// The program's emblem as a small icon: a gold frame around a sky with a rising sun.
CPicture MakeIcon(int side) {
    const float c = float(side) / 2, half = c - 1;
    CPicture picture =
        Paint(side, side, [&](float x, float y) {
            const float frame = RoundedBoxDistance(x, y, c, c, half, half, 0.15f * half);
            const float window = RoundedBoxDistance(x, y, c, c, 0.72f * half, 0.72f * half, 0.05f * half);
            const Rgb sky = Mix(Rgb{250, 210, 140}, Rgb{70, 130, 210}, Clamp01(1.2f - y / float(side) * 1.4f));
            const float sun = std::hypot(x - c, y - 1.45f * c) - 0.45f * half;
            const Rgb inside = Mix(sky, Rgb{255, 190, 60}, Cover(sun));
            const Rgb gold = Mix(Rgb{236, 196, 96}, Rgb{150, 100, 36}, Clamp01((x + y) / float(2 * side)));
            return Mix(gold, inside, Cover(window)) * (frame > -1.5f ? 0.7f : 1.0f);
        }).ToPicture();
    AddAlpha(picture,
             [&](float x, float y) { return Cover(RoundedBoxDistance(x, y, c, c, half, half, 0.15f * half)); });
    return picture;
}

// A hot-air balloon in a handful of flat colours on white, so the GIF keeps every colour exactly
// and the animation can make the white background transparent.
CPicture MakeBalloon(int side) {
    const float c = float(side) / 2;
    const Rgb stripes[] = {{220, 50, 60}, {250, 200, 40}, {40, 120, 200}, {60, 160, 90}};
    CPicture picture = Paint(side, side, [&](float x, float y) {
                           const float envelope =
                               EllipseDistance(x, y, c, 0.42f * float(side), 0.34f * float(side), 0.38f * float(side));
                           if (envelope < 0) {
                               const float angle = std::asin(std::clamp((x - c) / (0.34f * float(side)), -1.0f, 1.0f));
                               return stripes[int((angle / kPi + 0.5f) * 8) % 4];
                           }
                           const float basket = RoundedBoxDistance(x, y, c, 0.9f * float(side), 0.07f * float(side),
                                                                   0.05f * float(side), 1);
                           if (basket < 0) return Rgb{140, 90, 40};
                           // Ropes from the envelope's foot to the basket.
                           const float top = 0.78f * float(side), bottom = 0.85f * float(side);
                           if (y > top && y < bottom) {
                               const float t = (y - top) / (bottom - top);
                               const float spread = (0.16f * (1 - t) + 0.06f * t) * float(side);
                               if (std::fabs(std::fabs(x - c) - spread) < 0.8f) return Rgb{90, 60, 30};
                           }
                           return Rgb{255, 255, 255};
                       }).ToPicture();
    picture.DecreaseBpp(8, false);
    return picture;
}

// A flower on a transparent ground, to show a PNG's alpha channel.
CPicture MakeFlower(int side) {
    const float c = float(side) / 2;
    auto petals = [&](float x, float y) {
        const float r = std::hypot(x - c, y - c), angle = std::atan2(y - c, x - c);
        return r - (0.3f + 0.16f * std::fabs(std::cos(2.5f * angle))) * float(side);
    };
    CPicture picture =
        Paint(side, side, [&](float x, float y) {
            const float r = std::hypot(x - c, y - c);
            const Rgb petal = Mix(Rgb{250, 120, 170}, Rgb{200, 40, 110}, Clamp01(r / (0.46f * float(side))));
            return Mix(petal, Rgb{250, 200, 40}, Cover(r - 0.12f * float(side)));
        }).ToPicture();
    AddAlpha(picture, [&](float x, float y) { return Cover(petals(x, y)); });
    return picture;
}

// A colour chart: the six primaries and secondaries in two rows, a grey ramp below.
CPicture MakeColourChart(int width, int height) {
    const Rgb swatches[] = {{220, 40, 40},  {240, 200, 40}, {50, 170, 60},
                            {40, 190, 200}, {40, 70, 200},  {190, 50, 180}};
    CPicture picture = Paint(width, height, [&](float x, float y) {
                           const int column = int(x * 6 / float(width)), row = int(y * 3 / float(height));
                           const Rgb swatch = swatches[column];
                           if (row == 0) return swatch;
                           if (row == 1) return swatch * 0.55f;
                           const float level = std::floor(x * 8 / float(width)) * 255 / 7;
                           return Rgb{level, level, level};
                       }).ToPicture();
    constexpr uint32_t kLzw = 5;
    picture.SetCodecOption(kLzw);
    return picture;
}

struct SResourceItem {
    const char* fileName;
    int format;
    std::function<CPicture()> make;
};

}  // namespace

int WriteResources(const std::filesystem::path& folder) {
    constexpr int kJpegQuality = 88;
    const std::vector<SResourceItem> items = {
        {"IDR_JPG1.jpg", FORMAT_JPG, [] { return MakeWorkspaceTile(256).ToPicture(); }},
        {"bitmap131.bmp", FORMAT_BMP, [] { return MakeValley(160, 120).ToPicture(); }},
        {"IDR_JPG2.jpg", FORMAT_JPG, [] { return MakeMeadow(320, 240).ToPicture(); }},
        {"icon135.ico", FORMAT_ICO, [] { return MakeIcon(32); }},
        {"gif136.gif", FORMAT_GIF, [] { return MakeBalloon(120); }},
        {"png137.png", FORMAT_PNG, [] { return MakeFlower(128); }},
        {"tif141.tif", FORMAT_TIF, [] { return MakeColourChart(180, 120); }},
    };
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    int failures = 0;
    for (const SResourceItem& item : items) {
        CPicture picture = item.make();
        picture.SetJpegQuality(kJpegQuality);
        const std::string path = (folder / item.fileName).string();
        if (SavePicture(picture, path, item.format)) {
            std::printf("wrote %s\n", path.c_str());
        } else {
            std::fprintf(stderr, "%s: %s\n", path.c_str(), picture.GetLastError());
            ++failures;
        }
    }
    return failures;
}
