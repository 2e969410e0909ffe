// Frames: a decorated border around a window of pure black (0, 0, 0), through which the framed
// picture shows. Every frame pixel keeps each channel well above 0 so that only the window counts
// as window, even where a frame is re-saved with lossy compression.
#include <algorithm>
#include <cmath>

#include "collections.h"

namespace {

constexpr int kW = kCollectionWidth, kH = kCollectionHeight;
constexpr float kCx = kW / 2.0f, kCy = kH / 2.0f;
constexpr float kLowestFrameLevel = 16;

// What CutFrame needs for one frame. The texture must cover kW x kH pixels, and window and height
// must both be set, as they are called for every pixel; only finish is checked before use.
struct SFrameDesign {
    CImageF texture;
    // Signed distance to the window's edge, negative inside the window.
    std::function<float(float x, float y)> window;
    // Relief from the distance d to the window and e to the outer edge; lit from the top left.
    std::function<float(float d, float e)> height;
    // How strongly slopes brighten or darken the texture. On a left-hand bevel rising one level a
    // pixel, 0.45 gives a factor of about 1.32; on the matching right-hand one, 0.68.
    float strength = 0.45f;
    // Trims painted over the lit frame (rules, beads); may be empty.
    std::function<Rgb(Rgb colour, float x, float y, float d, float e)> finish;
};

float OuterDistance(float x, float y) { return std::min({x, float(kW) - x, y, float(kH) - y}); }

// Rises one level a pixel from each edge and then stays flat. Bevels(12, 14) gives 5 + 14 = 19 at
// d = 5 well away from the border, and 26 on the flat part between.
std::function<float(float, float)> Bevels(float inner, float outer) {
    return [=](float d, float e) { return std::min(d, inner) + std::min(e, outer); };
}

// A thin line of the given colour at distances from..to from the window.
std::function<Rgb(Rgb, float, float, float, float)> Rule(float from, float to, Rgb colour, float amount) {
    // The line has its full amount between from and to and fades out over one pixel on either
    // side, so its edges are not jagged.
    return [=](Rgb c, float, float, float d, float) {
        const float inside = SmoothStep(from - 1, from, d) * (1 - SmoothStep(to, to + 1, d));
        return Mix(c, colour, inside * amount);
    };
}

// Works in two passes, because the light on a pixel depends on the relief of its neighbours, which
// must all be known first. Both passes sample at pixel centres, hence the added 0.5.
CImageF CutFrame(const SFrameDesign& design) {
    std::vector<float> distance(size_t(kW) * kH), relief(size_t(kW) * kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const float px = float(x) + 0.5f, py = float(y) + 0.5f;
            const float d = design.window(px, py);
            distance[size_t(y) * kW + x] = d;
            // Inside the window the distance counts as 0, so the relief does not go on falling
            // there and distort the slopes of the frame pixels beside it.
            relief[size_t(y) * kW + x] = design.height(std::max(d, 0.0f), OuterDistance(px, py));
        }
    // Neighbours beyond the picture repeat its border pixel, so the slope can be taken right up to
    // the edge.
    auto reliefAt = [&](int x, int y) {
        return relief[size_t(std::clamp(y, 0, kH - 1)) * kW + size_t(std::clamp(x, 0, kW - 1))];
    };
    CImageF image(kW, kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const float d = distance[size_t(y) * kW + x];
            if (d < 0) {
                image.At(x, y) = Rgb{0, 0, 0};
                continue;
            }
            // Relief that rises to the right or downwards faces the top left and turns out
            // brighter; falling relief turns darker. The factor 0.7071 is the share of each axis
            // in a diagonal light.
            const float slopeX = (reliefAt(x + 1, y) - reliefAt(x - 1, y)) * 0.5f;
            const float slopeY = (reliefAt(x, y + 1) - reliefAt(x, y - 1)) * 0.5f;
            const float lit = (slopeX + slopeY) * 0.70710678f;
            Rgb colour = design.texture.At(x, y) * std::clamp(1 + design.strength * lit, 0.35f, 1.7f);
            const float px = float(x) + 0.5f, py = float(y) + 0.5f;
            if (design.finish) colour = design.finish(colour, px, py, d, OuterDistance(px, py));
            // The cut edge of the window lies in shadow.
            colour = colour * (0.45f + 0.55f * SmoothStep(0.0f, 3.0f, d));
            // This has to come last, since finish and the shadow can both darken a channel: a
            // level of 30 at the window's edge becomes 13.5 in the shadow and is lifted back to
            // 16.
            colour.r = std::max(colour.r, kLowestFrameLevel);
            colour.g = std::max(colour.g, kLowestFrameLevel);
            colour.b = std::max(colour.b, kLowestFrameLevel);
            image.At(x, y) = colour;
        }
    return image;
}

// Works on its own copy of the image and clamps nothing, so factors above 1 can push a channel
// beyond 255.
CImageF Tinted(CImageF image, Rgb factor) {
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x) {
            Rgb& c = image.At(x, y);
            c = Rgb{c.r * factor.r, c.g * factor.g, c.b * factor.b};
        }
    return image;
}

CImageF BlueSky() {
    return CutFrame({MakeSky(kW, kH), [](float x, float y) { return RoundedBoxDistance(x, y, kCx, kCy, 340, 212, 28); },
                     Bevels(12, 14), 0.45f, Rule(20, 23, Rgb{252, 252, 255}, 0.85f)});
}

CImageF OakOval() {
    return CutFrame({MakeWood(kW, kH), [](float x, float y) { return EllipseDistance(x, y, kCx, kCy, 360, 228); },
                     Bevels(16, 16), 0.5f, Rule(22, 26, Rgb{216, 178, 92}, 0.9f)});
}

CImageF StoneArch() {
    auto arch = [](float x, float y) {
        // The smaller of two signed distances joins the shapes. The box spans y 300 to 520 and is
        // 400 wide; the circle of radius 200 is centred on the box's upper edge, so the round top
        // meets the straight sides without a step.
        const float lower = RoundedBoxDistance(x, y, kCx, 410, 200, 110, 0);
        const float top = std::hypot(x - kCx, y - 300) - 200;
        return std::min(lower, top);
    };
    return CutFrame({MakeStone(kW, kH), arch, Bevels(14, 14), 0.5f, {}});
}

CImageF MarbleCircle() {
    return CutFrame({MakeMarble(kW, kH), [](float x, float y) { return std::hypot(x - kCx, y - kCy) - 235; },
                     Bevels(12, 12), 0.4f, Rule(18, 21, Rgb{176, 150, 96}, 0.8f)});
}

CImageF RoseHeart() {
    // Small hearts strewn on a lattice, every other row offset.
    auto strewn = [](Rgb c, float x, float y, float d, float) {
        // The position within a 60-pixel cell decides the colour, so one heart formula fills the
        // whole frame. The marks fade in between 20 and 34 pixels from the window, which keeps its
        // bevel plain.
        const float cell = 60;
        const int row = int(y / cell);
        const float ox = std::fmod(x + (row % 2 ? cell / 2 : 0), cell), oy = std::fmod(y, cell);
        const float heart = HeartDistance(ox, oy, cell / 2, cell / 2, 22);
        const float mark = (1 - SmoothStep(-1, 1, heart)) * SmoothStep(20, 34, d);
        return Mix(c, Rgb{250, 226, 232}, mark * 0.8f);
    };
    return CutFrame({Tinted(MakePaper(kW, kH), Rgb{1.0f, 0.8f, 0.84f}),
                     [](float x, float y) { return HeartDistance(x, y, kCx, kCy + 10, 470); }, Bevels(10, 12), 0.45f,
                     strewn});
}

CImageF GoldOrnate() {
    const CPeriodicNoise noise(131);
    CImageF gold(kW, kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            gold.At(x, y) = Rgb{200, 156, 60} * (1 + 0.08f * noise.Fbm(float(x) / kW, float(y) / kH, 12, 8, 4));
    // A ridge with a round profile: 1 at the centre, 0.87 halfway down and 0 at halfWidth and
    // beyond.
    auto bump = [](float v, float centre, float halfWidth) {
        const float t = std::clamp(1 - std::fabs(v - centre) / halfWidth, 0.0f, 1.0f);
        return std::sqrt(t * (2 - t));
    };
    auto window = [](float x, float y) { return RoundedBoxDistance(x, y, kCx, kCy, 330, 196, 0); };
    auto moulding = [=](float d, float e) {
        // The ridges add up where they meet. Left and right of the window the inner one ends at d
        // = 56, just where the outer one starts; above and below, where the frame is narrower,
        // they overlap.
        return 10 * SmoothStep(0, 10, d) + 7 * bump(d, 44, 12) + 12 * bump(e, 38, 26) + std::min(e, 10.0f);
    };
    // Beads along the inside of the frame.
    auto beads = [=](Rgb c, float x, float y, float d, float) {
        const float spacing = 16, along = std::fabs(x - kCx) > 330 ? y : x;
        const float offset = std::fmod(along, spacing) - spacing / 2, across = d - 22;
        const float r = std::hypot(offset, across);
        if (r >= 6) return c;
        const float light = 1 + 0.6f * (-offset - across) / 6 * 0.7071f;
        return Rgb{224, 184, 84} * light;
    };
    return CutFrame({gold, window, moulding, 0.35f, beads});
}

CImageF LinenMat() {
    const CImageF wood = MakeWood(kW, kH);
    CImageF mat = Tinted(MakeCanvas(kW, kH), Rgb{1.1f, 1.08f, 1.06f});
    // Wood and relief must change over at the same distance, so the texture is swapped with the
    // very test that height uses.
    constexpr float band = 70;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if (OuterDistance(float(x) + 0.5f, float(y) + 0.5f) < band) mat.At(x, y) = wood.At(x, y);
    auto height = [](float d, float e) {
        // The wood falls from 14 to 4 at the join while the mat beyond stands at 10.4, and the
        // lighting draws that step as a line.
        if (e < band) return std::min(e, 14.0f) - 10 * SmoothStep(band - 14, band, e);
        return 4 + std::min(d, 8.0f) * 0.8f;
    };
    auto bevelCut = [](Rgb c, float, float, float d, float e) {
        return e >= band && d < 8 ? Mix(c, Rgb{246, 240, 226}, 0.8f) : c;
    };
    return CutFrame({mat, [](float x, float y) { return RoundedBoxDistance(x, y, kCx, kCy, 290, 176, 0); }, height,
                     0.5f, bevelCut});
}

}  // namespace

// Lossless, so that the window's edge stays pure black against a frame that is nowhere black.
std::vector<SCollectionItem> FrameItems() {
    // Each entry holds a function, so a frame is computed only when its make is called.
    return {
        {"blue sky.png", BlueSky},           {"oak oval.png", OakOval},     {"stone arch.png", StoneArch},
        {"marble circle.png", MarbleCircle}, {"rose heart.png", RoseHeart}, {"gold ornate.png", GoldOrnate},
        {"linen mat.png", LinenMat},
    };
}
