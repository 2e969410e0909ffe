// Tileable patterns: every noise lattice has a whole number of cells across the picture, and every
// regular structure (bricks, threads, planks) a whole number of repeats, so tiles meet seamlessly.
#include <cmath>

#include "collections.h"

namespace {

constexpr float kTwoPi = 6.2831853f;

// Lattice cells across and down for a 3 : 2 picture.
constexpr int Across(int k) { return 3 * k; }
constexpr int Down(int k) { return 2 * k; }

// Calls pixel once per position, row by row from the top. Some callers also fill a height field
// from inside pixel, so that field is complete only once Paint has returned. u and v are taken at
// pixel centres, so the step from the last column to the next tile's first equals the others.
template <typename PixelFunction>
CImageF Paint(int width, int height, PixelFunction pixel) {
    CImageF image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.At(x, y) = pixel(x, y, (float(x) + 0.5f) / float(width), (float(y) + 0.5f) / float(height));
    return image;
}

// A little per-pixel grain keeps flat areas from looking synthetic.
float Grain(int x, int y, uint32_t seed) { return HashUnit(uint32_t(x), uint32_t(y), seed) - 0.5f; }

CImageF MakeBackground(int width, int height) {
    const CPeriodicNoise noise(11);
    return Paint(width, height, [&](int x, int y, float u, float v) {
        const float cloud = noise.Fbm(u, v, Across(2), Down(2), 6);
        // Both sines complete whole periods, 300 across and 200 down. Their sum spans -2..2, which
        // puts weave in 0..1.
        const float weave = 0.5f + 0.25f * (std::sin(kTwoPi * u * 300) + std::sin(kTwoPi * v * 200));
        const Rgb base{212, 208, 200};
        return base * (1 + 0.07f * cloud - 0.03f * weave + 0.03f * Grain(x, y, 1));
    });
}

CImageF MakeCragmoor(int width, int height) {
    const CPeriodicNoise noise(23);
    const int w = width;
    HeightField relief(size_t(width) * height);
    CImageF image = Paint(width, height, [&](int x, int y, float u, float v) {
        const float land = noise.Fbm(u, v, Across(1), Down(1), 8, 0.55f);
        const float ridge = 1 - std::fabs(noise.Fbm(u, v, Across(3), Down(3), 6));
        // The third octave of land has 12 x 8 cells, the same lattice that plants starts with, and
        // equal lattices of one seed are identical. The 0.3 offset reads it elsewhere, so plants
        // don't simply follow the land.
        const float plants = noise.Fbm(u + 0.3f, v, Across(4), Down(4), 5);
        const auto cells = noise.Worley(u, v, Across(4), Down(4));
        const float rock = SmoothStep(0.05f, 0.2f, land + 0.25f * ridge - 0.3f);
        // f1 and f2 are equal on the border between two cells, so crack is 1 there and fades to 0
        // once they differ by 0.08 of a cell.
        const float crack = 1 - SmoothStep(0.0f, 0.08f, cells.f2 - cells.f1);
        const Rgb vegetation =
            Ramp({{70, 62, 44}, {96, 108, 62}, {118, 86, 100}, {158, 140, 92}}, 0.5f + 0.8f * plants);
        const Rgb stone = Mix(Rgb{150, 146, 136}, Rgb{112, 110, 104}, HashUnit(cells.id, 0, 5)) * (1 - 0.45f * crack);
        // Multiplying crack by rock keeps cracks from cutting grooves into the vegetation.
        relief[size_t(y) * w + x] = 30 * land + 14 * ridge + 10 * rock - 6 * crack * rock;
        return Mix(vegetation, stone, rock) * (1 + 0.08f * Grain(x, y, 2));
    });
    // Has to follow Paint, as shading a pixel reads heights to its lower right that are not yet
    // written while painting.
    ShadeRelief(image, relief, 0.5f);
    return image;
}

CImageF MakeBrick(int width, int height) {
    const CPeriodicNoise noise(31);
    // These sizes become divisors, so the picture must be at least 6 wide and 12 high, and a
    // multiple of each for whole bricks and courses. The even course count lets the half-brick
    // offset alternate across the top and bottom seam too.
    const int courseHeight = height / 12, brickLength = width / 6, mortar = 4;
    const Rgb palette[] = {{150, 62, 42}, {168, 76, 50}, {132, 56, 40}, {176, 92, 62}, {122, 52, 40}};
    HeightField relief(size_t(width) * height);
    CImageF image = Paint(width, height, [&](int x, int y, float u, float v) {
        const int course = y / courseHeight;
        // The modulo joins the halves of a brick cut by the side edges. At width 600 an odd course
        // maps x = 550 to 0 and x = 49 to 99, both in column 0, so the halves share one id and
        // colour.
        const int shifted = (x + (course % 2 ? brickLength / 2 : 0)) % width;
        const int column = shifted / brickLength;
        const int lx = shifted % brickLength, ly = y % courseHeight;
        // Distance in pixels to the nearest side of the brick face, negative in mortar. Along a
        // brick 100 long, lx = 3 gives -1 while 4 and 95 give 0.
        const int edge =
            std::min({lx - mortar, brickLength - 1 - mortar - lx, ly - mortar, courseHeight - 1 - mortar - ly});
        const float speckle = noise.Fbm(u, v, Across(16), Down(16), 3);
        if (edge < 0) {
            relief[size_t(y) * width + x] = 0.3f * speckle;
            return Rgb{186, 180, 168} * (1 + 0.1f * speckle + 0.12f * Grain(x, y, 3));
        }
        // Unique per brick, since column stays well below 97.
        const uint32_t id = uint32_t(course * 97 + column);
        const Rgb base = palette[Hash(id, 1, 31) % 5] * (0.9f + 0.2f * HashUnit(id, 2, 31));
        const float soot = SmoothStep(0.1f, 0.6f, noise.Fbm(u, v, Across(3), Down(3), 4));
        // Rounds the brick's edge over three pixels: edge 0, 1, 2, 3 gives 0, 0.56, 0.89, 1, and
        // the face is flat beyond.
        const float rounding = 1 - std::pow(1 - std::min(float(edge) / 3, 1.0f), 2.0f);
        relief[size_t(y) * width + x] = 1.6f * rounding + 0.4f * speckle;
        return base * (1 + 0.12f * speckle - 0.3f * soot + 0.1f * Grain(x, y, 4));
    });
    ShadeRelief(image, relief, 0.35f);
    return image;
}

CImageF MakeBlue(int width, int height) {
    const CPeriodicNoise noise(41);
    return Paint(width, height, [&](int x, int y, float u, float v) {
        const float warpU = noise.Fbm(u, v, Across(1), Down(1), 4);
        const float warpV = noise.Fbm(u + 0.5f, v + 0.5f, Across(1), Down(1), 4);
        // Sampling at displaced coordinates bends the noise into swirls. The displacement repeats
        // with the tile and the lattice wraps, so coordinates outside 0..1 still meet at the
        // edges.
        const float t = noise.Fbm(u + 0.12f * warpU, v + 0.12f * warpV, Across(2), Down(2), 6);
        const Rgb colour = Ramp({{16, 32, 80}, {32, 72, 142}, {70, 128, 198}, {150, 194, 234}}, 0.5f + 0.75f * t);
        return colour * (1 + 0.04f * Grain(x, y, 5));
    });
}

}  // namespace

CImageF MakeCanvas(int width, int height) {
    const CPeriodicNoise noise(53);
    const int pitch = 6;
    HeightField relief(size_t(width) * height);
    CImageF image = Paint(width, height, [&](int x, int y, float u, float v) {
        const int tx = x / pitch, ty = y / pitch;
        const float fx = (float(x % pitch) + 0.5f) / pitch, fy = (float(y % pitch) + 0.5f) / pitch;
        // Plain weave: the thread on top alternates like a chessboard, so the tile closes only if
        // both sides hold an even number of threads, that is, multiples of 12 pixels.
        const bool warpOnTop = (tx + ty) % 2 == 0;
        const float across = std::sin(3.14159265f * fx), along = std::sin(3.14159265f * fy);
        // The top thread is rounded across its width and dips toward the ends of its square. Pixel
        // centres keep both sines above 0, so thread runs from about 0.2 to 0.96.
        const float thread = warpOnTop ? across * (0.7f + 0.3f * along) : along * (0.7f + 0.3f * across);
        // Keyed by one index alone, so a thread keeps its tone along its whole length; 7 and 8
        // keep column n and row n from sharing a value.
        const float slub = warpOnTop ? HashUnit(uint32_t(tx), 7, 53) : HashUnit(uint32_t(ty), 8, 53);
        relief[size_t(y) * width + x] = 1.2f * thread;
        const float tone = noise.Fbm(u, v, Across(2), Down(2), 5);
        return Rgb{208, 194, 162} * (0.84f + 0.16f * thread + 0.06f * slub + 0.05f * tone);
    });
    ShadeRelief(image, relief, 0.25f);
    return image;
}

CImageF MakePaper(int width, int height) {
    const CPeriodicNoise noise(61);
    return Paint(width, height, [&](int x, int y, float u, float v) {
        const float blotch = noise.Fbm(u, v, Across(1), Down(1), 7);
        // Stretched cells make fibres: at 600 x 400, 120 x 4 cells are 5 pixels wide and 100 high,
        // giving upright streaks. fibreB swaps the proportions for level ones.
        const float fibreA = noise.Fbm(u, v, Across(40), Down(2), 2);
        const float fibreB = noise.Fbm(u, v, Across(2), Down(40), 2);
        const Rgb colour = Ramp({{240, 228, 196}, {228, 208, 166}, {196, 164, 116}}, SmoothStep(-0.2f, 0.5f, blotch));
        return colour * (1 + 0.03f * (fibreA + fibreB) + 0.025f * Grain(x, y, 6));
    });
}

CImageF MakeWood(int width, int height) {
    const CPeriodicNoise noise(71);
    const int planks = 6, plankHeight = height / planks;
    return Paint(width, height, [&](int x, int y, float u, float v) {
        const int plank = y / plankHeight;
        const float inPlank = float(y % plankHeight) / float(plankHeight);
        // One draw per plank sets the row its warp is read from, the phase of its grain and its
        // brightness.
        const float seedV = HashUnit(uint32_t(plank), 1, 71);
        // Long, gently wavy grain lines, each darkening toward its late-wood edge.
        const float warp = noise.Fbm(u, seedV, Across(1), Down(1), 3);
        const float rings = inPlank * 5.5f + 1.4f * warp + 7 * seedV;
        // A sawtooth that rises slowly and drops at once: fractions 0.5 and 0.9 give 0.06 and
        // 0.66. Using floor keeps the fraction in 0..1 when warp makes rings negative.
        const float ring = std::pow(rings - std::floor(rings), 4.0f);
        const float streak = SmoothStep(-0.4f, 0.6f, noise.Fbm(u, v, Across(1), Down(90), 3));
        Rgb colour = Mix(Rgb{208, 152, 98}, Rgb{134, 80, 40}, 0.7f * ring + 0.3f * streak);
        colour = colour * (0.92f + 0.16f * seedV + 0.04f * Grain(x, y, 7));
        // Joints: a dark line between planks and one butt joint per plank.
        const int joint = int(HashUnit(uint32_t(plank), 2, 71) * float(width));
        if (y % plankHeight < 2 || std::abs(x - joint) < 1) colour = colour * 0.45f;
        return colour;
    });
}

CImageF MakeMarble(int width, int height) {
    const CPeriodicNoise noise(83);
    return Paint(width, height, [&](int x, int y, float u, float v) {
        const float turbulence = noise.Turbulence(u, v, Across(1), Down(1), 7);
        // Veins run where the sine crosses zero. The factors of u and v must be whole numbers so
        // the phase moves by full turns from edge to edge; turbulence repeats by itself and only
        // bends the lines.
        const float vein = 1 - std::fabs(std::sin(kTwoPi * (2 * u + v) + 7 * turbulence));
        const float fine =
            1 - std::fabs(std::sin(kTwoPi * (u - 3 * v) + 9 * noise.Turbulence(u, v, Across(2), Down(2), 6)));
        const float cloud = noise.Fbm(u, v, Across(2), Down(2), 5);
        Rgb colour = Mix(Rgb{238, 236, 232}, Rgb{222, 210, 190}, SmoothStep(0.0f, 0.6f, cloud));
        colour = Mix(colour, Rgb{104, 106, 114}, std::pow(vein, 8.0f) * 0.85f);
        colour = Mix(colour, Rgb{150, 150, 156}, std::pow(fine, 20.0f) * 0.5f);
        return colour * (1 + 0.015f * Grain(x, y, 8));
    });
}

CImageF MakeStone(int width, int height) {
    const CPeriodicNoise noise(97);
    const Rgb palette[] = {{150, 145, 135}, {126, 121, 113}, {166, 156, 136}, {112, 110, 106}, {142, 128, 108}};
    HeightField relief(size_t(width) * height);
    CImageF image = Paint(width, height, [&](int x, int y, float u, float v) {
        const float warp = noise.Fbm(u, v, Across(4), Down(4), 3) * 0.01f;
        const auto cells = noise.Worley(u + warp, v + warp, Across(3), Down(3));
        const float edge = cells.f2 - cells.f1;
        const float surface = noise.Fbm(u, v, Across(6), Down(6), 5);
        const float stoneHeight = SmoothStep(0.02f, 0.22f, edge);
        relief[size_t(y) * width + x] = 9 * stoneHeight + 1.5f * surface;
        const Rgb stone = palette[Hash(cells.id, 3, 97) % 5] * (0.9f + 0.2f * HashUnit(cells.id, 4, 97));
        // Colour is fully stone at 0.06 while the height goes on rising until 0.22, so the stone's
        // own face slopes down into the gap.
        const Rgb colour = Mix(Rgb{92, 88, 80}, stone, SmoothStep(0.02f, 0.06f, edge));
        return colour * (1 + 0.12f * surface + 0.1f * Grain(x, y, 9));
    });
    ShadeRelief(image, relief, 0.3f);
    return image;
}

CImageF MakeSky(int width, int height) {
    const CPeriodicNoise noise(101);
    return Paint(width, height, [&](int x, int y, float u, float v) {
        const float haze = noise.Fbm(u, v, Across(1), Down(1), 3);
        const Rgb sky = Mix(Rgb{72, 132, 206}, Rgb{138, 184, 236}, 0.5f + 0.6f * haze);
        const float cloud = noise.Fbm(u, v, Across(2), Down(2), 7);
        // v grows downward, so this sample lies higher up, about 5 pixels at height 400. Where the
        // noise is stronger up there, shade rises and darkens the undersides of clouds by up to
        // 22%.
        const float below = noise.Fbm(u, v - 0.012f, Across(2), Down(2), 7);
        const float cover = SmoothStep(0.02f, 0.38f, cloud);
        const float shade = SmoothStep(0.0f, 0.25f, below - cloud);
        const Rgb white = Rgb{250, 251, 253} * (1 - 0.22f * shade);
        return Mix(sky, white, cover) * (1 + 0.01f * Grain(x, y, 10));
    });
}

namespace {

// Woven tartan in a 2/2 twill: thread colours repeat in a sett that divides the thread count.
CImageF MakeCloth(int width, int height) {
    const CPeriodicNoise noise(109);
    const int pitch = 3;
    struct Stripe {
        Rgb colour;
        int threads;
    };
    const Rgb navy{30, 40, 82}, green{32, 88, 58}, red{172, 36, 42}, gold{222, 188, 74};
    const std::vector<Stripe> sett = {{navy, 24},  {green, 22}, {navy, 4}, {red, 6}, {navy, 4},
                                      {green, 22}, {navy, 12},  {gold, 3}, {navy, 3}};
    std::vector<Rgb> threadColour;
    // One entry per thread lets a modulo find the colour. The stripes add up to 100 threads, so at
    // 3 pixels each the sett closes on sides that are multiples of 300, which also suits the
    // twill's period of 4.
    for (const Stripe& stripe : sett) threadColour.insert(threadColour.end(), size_t(stripe.threads), stripe.colour);
    const int settSize = int(threadColour.size());
    return Paint(width, height, [&](int x, int y, float u, float v) {
        const int tx = x / pitch, ty = y / pitch;
        // Each thread passes over two and under two, shifted by one per row, which draws the
        // diagonal: row 0 has columns 0 and 1 on top, row 1 has columns 3 and 4.
        const bool warpOnTop = (tx + ty) % 4 < 2;
        const float profile = std::sin(3.14159265f * (float((warpOnTop ? x : y) % pitch) + 0.5f) / pitch);
        const Rgb colour = warpOnTop ? threadColour[size_t(tx % settSize)] : threadColour[size_t(ty % settSize)];
        const float fuzz = noise.Fbm(u, v, Across(8), Down(8), 3);
        return colour * (0.78f + 0.22f * profile + 0.08f * fuzz + 0.06f * Grain(x, y, 11));
    });
}

}  // namespace

// Nothing is painted here: each entry holds a callable that draws its picture when invoked. The
// sizes are captured by value because the callables outlive this function.
std::vector<SCollectionItem> PatternItems() {
    const int w = kCollectionWidth, h = kCollectionHeight;
    return {
        {"bg.jpg", [=] { return MakeBackground(w, h); }}, {"cragmoor.jpg", [=] { return MakeCragmoor(w, h); }},
        {"brick.jpg", [=] { return MakeBrick(w, h); }},   {"blue.jpg", [=] { return MakeBlue(w, h); }},
        {"canvas.jpg", [=] { return MakeCanvas(w, h); }}, {"paper.jpg", [=] { return MakePaper(w, h); }},
        {"wood.jpg", [=] { return MakeWood(w, h); }},     {"marble.jpg", [=] { return MakeMarble(w, h); }},
        {"cloth.jpg", [=] { return MakeCloth(w, h); }},   {"stone.jpg", [=] { return MakeStone(w, h); }},
        {"sky.jpg", [=] { return MakeSky(w, h); }},
    };
}
