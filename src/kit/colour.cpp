// Colour operations, histograms and the HSL conversions.
//
// A colour operation that maps each colour on its own is exact on the palette, so palette pictures
// change their palette and keep their indices; 24-bit pictures change their pixels and their
// transparent colour alike. Operations that are not a function of the colour (noise) raise palette
// pictures first.
#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <utility>
#include <vector>

#include "kit/op_support.h"
#include "kit/parallel.h"
#include "kit/picture.h"
#include "kit/sampling.h"

#include "kit/pixel_rows.h"

namespace {

using KTable = std::array<uint8_t, 256>;

// Saturates instead of wrapping, so table formulas may run outside the range: 300 becomes 255 and
// -5 becomes 0.
uint8_t ClampLevel(long value) { return static_cast<uint8_t>(std::clamp(value, 0L, 255L)); }

// Evaluates the function once per level, so even a costly formula such as pow runs 256 times
// rather than once per pixel.
template <class Function>  // uint8_t(int level)
KTable MakeTable(Function&& function) {
    KTable table;
    for (int v = 0; v < 256; ++v) table[size_t(v)] = function(v);
    return table;
}

// Returns false so that a caller can record the error and fail in a single return statement.
bool NoPicture(CPicture& picture) {
    picture.SetLastError("No picture");
    return false;
}

// Applies recolour(blue, green, red) to every colour of the picture: the palette entries of a
// palette picture, else every pixel and the transparent colour.
template <class Recolour>
bool RecolourAll(CPicture& picture, Recolour&& recolour) {
    if (!picture.IsValid()) return NoPicture(picture);
    // The pixels hold indices and stay untouched, so the cost depends on the palette size and not
    // on the picture size.
    if (picture.GetBpp() <= 8) {
        RGBQUAD* palette = picture.GetPalette();
        for (uint32_t i = 0; i < picture.GetNumColors(); ++i)
            recolour(palette[i].rgbBlue, palette[i].rgbGreen, palette[i].rgbRed);
        return true;
    }
    // The transparent colour has to pass through the same mapping as the pixels, or the pixels
    // that matched it would stop matching.
    if (picture.IsTransparent()) {
        RGBQUAD colour = picture.GetTransColor();
        recolour(colour.rgbBlue, colour.rgbGreen, colour.rgbRed);
        picture.SetTransColor(colour);
    }
    const uint32_t width = picture.GetWidth();
    // Bands of rows may run at the same time, so recolour must not write to state shared between
    // calls.
    const bool done = ParallelRows(
        picture.GetHeight(),
        [&](uint32_t begin, uint32_t end) {
            for (uint32_t y = begin; y < end; ++y) {
                uint8_t* p = picture.GetBits(y);
                for (uint32_t x = 0; x < width; ++x, p += 3) recolour(p[0], p[1], p[2]);
            }
        },
        &picture);
    return done || Cancelled(picture);
}

// p[n] = 255 - p[n]. Fixed blocks and an unaliased pointer let the compiler vectorise it.
void InvertBytes(uint8_t* __restrict p, size_t count) {
    // A count of 100 runs three blocks of 32 for the first 96 bytes and leaves 4 to the tail loop.
    size_t n = 0;
    for (; n + 32 <= count; n += 32)
        for (size_t k = 0; k < 32; ++k) p[n + k] = static_cast<uint8_t>(~p[n + k]);
    for (; n < count; ++n) p[n] = static_cast<uint8_t>(~p[n]);
}

// Table lookups do not vectorise: a plain loop over the pixels is the fastest way to them.
bool ApplyTables(CPicture& picture, const KTable& blue, const KTable& green, const KTable& red) {
    // The three tables are captured by reference and only read, so the bands can share them.
    return RecolourAll(picture, [&](uint8_t& b, uint8_t& g, uint8_t& r) {
        b = blue[b];
        g = green[g];
        r = red[r];
    });
}

bool ApplyTable(CPicture& picture, const KTable& table) { return ApplyTables(picture, table, table, table); }

// Counts of each level per channel and of the grey levels.
struct SLevelCounts {
    // The braces zero the counters, which CountLevels relies on because it only adds to them.
    std::array<uint64_t, 256> blue{}, green{}, red{}, grey{};
    uint64_t pixels = 0;
};

// Counts every pixel's levels, on all cores. Palette pictures count their indices first.
SLevelCounts CountLevels(const CPicture& picture, bool withGrey) {
    SLevelCounts counts;
    const uint32_t width = picture.GetWidth(), height = picture.GetHeight();
    // Widened before multiplying, since 70000 by 70000 pixels already exceeds 32 bits.
    counts.pixels = uint64_t{width} * height;
    std::mutex merging;
    if (picture.GetBpp() <= 8) {
        std::array<uint64_t, 256> indices{};
        ParallelRows(height, [&](uint32_t begin, uint32_t end) {
            // Each band counts into its own array and takes the lock once at its end, so the
            // threads do not contend for every pixel.
            std::array<uint64_t, 256> local{};
            std::vector<uint8_t> row(width);
            for (uint32_t y = begin; y < end; ++y) {
                UnpackIndices(picture.GetBits(y), picture.GetBpp(), width, row.data());
                for (uint8_t index : row) ++local[index];
            }
            std::lock_guard lock(merging);
            for (size_t i = 0; i < 256; ++i) indices[i] += local[i];
        });
        // Turns index counts into level counts. Entries that share a level add up: two entries
        // with blue 40, used 10 and 5 times, give blue[40] a count of 15.
        for (uint32_t i = 0; i < picture.GetNumColors(); ++i) {
            const RGBQUAD c = picture.GetPalette()[i];
            counts.blue[c.rgbBlue] += indices[i];
            counts.green[c.rgbGreen] += indices[i];
            counts.red[c.rgbRed] += indices[i];
            if (withGrey) counts.grey[Luminance(c.rgbRed, c.rgbGreen, c.rgbBlue)] += indices[i];
        }
        return counts;
    }
    ParallelRows(height, [&](uint32_t begin, uint32_t end) {
        // Two sets of counters halve the stalls of consecutive pixels hitting one counter.
        std::array<std::array<uint32_t, 256>, 8> local{};
        // Sets 0 to 3 hold blue, green, red and grey for the first pixel of a pair, and sets 4 to
        // 7 hold the same for the second. The merge below depends on this offset of four.
        for (uint32_t y = begin; y < end; ++y) {
            const uint8_t* p = picture.GetBits(y);
            uint32_t x = 0;
            for (; x + 2 <= width; x += 2, p += 6) {
                ++local[0][p[0]];
                ++local[1][p[1]];
                ++local[2][p[2]];
                ++local[4][p[3]];
                ++local[5][p[4]];
                ++local[6][p[5]];
                if (withGrey) {
                    ++local[3][Luminance(p[2], p[1], p[0])];
                    ++local[7][Luminance(p[5], p[4], p[3])];
                }
            }
            // An odd width leaves one pixel over, which goes to the first set: with width 5 the
            // pairs cover pixels 0 to 3 and this loop takes pixel 4.
            for (; x < width; ++x, p += 3) {
                ++local[0][p[0]];
                ++local[1][p[1]];
                ++local[2][p[2]];
                if (withGrey) ++local[3][Luminance(p[2], p[1], p[0])];
            }
        }
        std::lock_guard lock(merging);
        // The 32-bit counters are widened before the two sets are added, so the sum cannot wrap.
        // Without withGrey the grey sets are still zero and add nothing.
        for (size_t v = 0; v < 256; ++v) {
            counts.blue[v] += uint64_t{local[0][v]} + local[4][v];
            counts.green[v] += uint64_t{local[1][v]} + local[5][v];
            counts.red[v] += uint64_t{local[2][v]} + local[6][v];
            counts.grey[v] += uint64_t{local[3][v]} + local[7][v];
        }
    });
    return counts;
}

// Linear map taking low to 0 and high to 255 (identity when they meet).
KTable StretchTable(int low, int high) {
    // Covers a picture with a single level, where the formula below would divide by zero.
    if (high <= low) return MakeTable([](int v) { return uint8_t(v); });
    // With low 50 and high 200, level 125 gives 127.5 and rounds to 128, while level 30 gives -34
    // and is clamped to 0.
    return MakeTable([=](int v) { return ClampLevel(std::lround(double(v - low) * 255 / (high - low))); });
}

// The levels below which the given share of the counts lies, from the dark and from the light end.
std::pair<int, int> LevelRange(const std::array<uint64_t, 256>& counts, uint64_t total, double share) {
    // The product is truncated: a share of 0.005 skips 5 of 1000 pixels, and none at all in a
    // picture of fewer than 200.
    const auto skip = static_cast<uint64_t>(double(total) * share);
    int low = 0, high = 255;
    // Moves inward while the running count is still within skip, so low ends on the level that
    // first exceeds it. With a share of 0 it passes just the empty levels and stops at the first
    // occupied one. The bounds 255 and 0 keep both indices inside the array.
    for (uint64_t seen = 0; low < 255 && (seen += counts[size_t(low)]) <= skip;) ++low;
    for (uint64_t seen = 0; high > 0 && (seen += counts[size_t(high)]) <= skip;) --high;
    return {low, high};
}

// Spreads the levels by their cumulative count, with the darkest occupied level mapped to 0. For
// 20 pixels at level 10, 30 at 50 and 50 at 90, first is 20 and the divisor 80: level 10 gives 0,
// level 50 gives 30 * 255 / 80, rounded to 96, and level 90 gives 255.
KTable EqualizeTable(const std::array<uint64_t, 256>& counts, uint64_t total) {
    uint64_t below = 0;
    // The iterator is dereferenced directly, so at least one count must be non-zero.
    const uint64_t first = *std::find_if(counts.begin(), counts.end(), [](uint64_t c) { return c != 0; });
    // All pixels share one level, so there is nothing to spread and the divisor below would be
    // zero.
    if (total == first) return MakeTable([](int v) { return uint8_t(v); });
    KTable table;
    for (size_t v = 0; v < 256; ++v) {
        below += counts[v];
        // The comparison also protects the unsigned subtraction, which would wrap for the empty
        // levels before the first occupied one.
        table[v] = below <= first ? 0 : ClampLevel(std::lround(double(below - first) * 255 / double(total - first)));
    }
    return table;
}

// ---- HSL: integer from RGB, single precision back to RGB; both used exactly as they stand.

constexpr float kHueStep = 360.0f / 255.0f;  // 1.4117647409439087
// The float lies slightly above 1/255, so 128 * kLevelStep * 255 comes to just over 128 and
// truncates to 128. The conversions back to bytes truncate, which makes them sensitive to the last
// bits of these constants.
constexpr float kLevelStep = 1.0f / 255.0f;  // 0.003921568859368563
constexpr float kSixtieth = 1.0f / 60.0f;    // 0.01666666753590107

// Gives one channel's value from its position on the hue circle: rising from m1 to m2 over the
// first 60 degrees, level at m2 until 180, falling until 240, then m1 for the rest. HSLtoRGB calls
// it with the hue moved by +120 for red, 0 for green and -120 for blue. For hue 0, red is read at
// 120 and gets m2, while green at 0 and blue at 240 get m1.
double HueToLevel(float hue, float m1, float m2) {
    double a = hue;
    // One correction is enough, as the hues passed in run from about -120 to 480. Exactly 360 is
    // left alone and yields m1, the same as 0 would.
    if (a > 360) a -= 360;
    else if (a < 0) a += 360;
    if (a < 60) return m1 + (m2 - m1) * a * kSixtieth;
    if (a < 180) return m2;
    if (a < 240) return m1 + (m2 - m1) * (240 - a) * kSixtieth;
    return m1;
}

// The 256 colours of one hue and saturation, by lightness.
std::array<RGBQUAD, 256> LightnessRamp(uint8_t hue, uint8_t saturation) {
    // With hue and saturation fixed, lightness is the one remaining input, so 256 conversions
    // serve a picture of any size.
    std::array<RGBQUAD, 256> ramp;
    for (int l = 0; l < 256; ++l) ramp[size_t(l)] = CPicture::HSLtoRGB(RGBQUAD{uint8_t(l), saturation, hue, 0});
    return ramp;
}

// Half the sum, with halves rounded up: 200 and 101 give 77010 / 510 = 151. The largest input, 255
// and 255, still gives 255.
uint8_t Lightness(int max, int min) { return static_cast<uint8_t>(((max + min) * 255 + 255) / 510); }

}  // namespace

// Packs the result into the colour fields: lightness in rgbBlue, saturation in rgbGreen and hue in
// rgbRed, each scaled to a byte. HSLtoRGB reads the same layout. Greys keep the preset hue 170 and
// saturation 0. Red 200, green 100, blue 50 gives lightness 125, saturation 153 and hue 42 - 28 =
// 14.
RGBQUAD CPicture::RGBtoHSL(RGBQUAD rgb) {
    const int r = rgb.rgbRed, g = rgb.rgbGreen, b = rgb.rgbBlue;
    const int max = std::max({r, g, b}), min = std::min({r, g, b});
    const int l = Lightness(max, min);
    int h = 170, s = 0;
    if (max != min) {
        // Neither form can be zero here, because max and min differ. Adding d / 2 in the next step
        // rounds the quotient to the nearest value.
        const int d = l <= 127 ? max + min : 510 - max - min;
        s = ((max - min) * 255 + d / 2) / d;
        // Runs from 0 for the largest channel to 42 for the smallest, about a sixth of the
        // 256-step circle. The offsets 85 and 170 place green and blue a third of the circle
        // apart.
        auto delta = [&](int c) { return ((max - c) * 42 + (max - min) / 2) / (max - min); };
        // The order of the tests settles ties: yellow has red and green both at the maximum, takes
        // the red branch and gets hue 42.
        if (r == max) h = delta(b) - delta(g);
        else if (g == max) h = 85 + delta(r) - delta(b);
        else h = 170 + delta(g) - delta(r);
        // Happens in the red branch when blue exceeds green: full magenta gives 0 - 42 and wraps
        // to 214.
        if (h < 0) h += 256;
    }
    return RGBQUAD{uint8_t(l), uint8_t(s), uint8_t(h), rgb.rgbReserved};
}

// Takes the layout that RGBtoHSL produces, and carries rgbReserved through. Hue 0, saturation 255
// and lightness 128 come back as red 255, green 1 and blue 1, since m2 is 1 and m1 about 0.0039.
RGBQUAD CPicture::HSLtoRGB(RGBQUAD hsl) {
    // Single precision where values are kept; the products around them in double.
    const float h = static_cast<float>(hsl.rgbRed * double{kHueStep});
    const double s = hsl.rgbGreen * double{kLevelStep};
    const float l = static_cast<float>(hsl.rgbBlue * double{kLevelStep});
    // m2 is the value of the strongest channel and m1 of the weakest. They lie equally far from l,
    // which is why m1 follows as 2 * l - m2.
    const float m2 = l <= 0.5f ? static_cast<float>(l * (1 + s)) : static_cast<float>(l + s - l * s);
    const float m1 = static_cast<float>(2.0 * l - m2);
    RGBQUAD rgb{0, 0, 0, hsl.rgbReserved};
    // A zero byte multiplies to exactly 0.0, so the equality test is dependable. The hue has no
    // influence on a grey.
    if (s == 0) {
        rgb.rgbRed = rgb.rgbGreen = rgb.rgbBlue = static_cast<uint8_t>(l * 255.0);
        return rgb;
    }
    rgb.rgbRed = static_cast<uint8_t>(HueToLevel(static_cast<float>(h + 120.0), m1, m2) * 255);
    rgb.rgbGreen = static_cast<uint8_t>(HueToLevel(h, m1, m2) * 255);
    rgb.rgbBlue = static_cast<uint8_t>(HueToLevel(static_cast<float>(h - 120.0), m1, m2) * 255);
    return rgb;
}

bool CPicture::Negative() {
    // An absent picture is sent this way too, because RecolourAll reports it. The 24-bit path
    // below exists for speed and inverts whole rows as plain bytes.
    if (!IsValid() || m_bpp <= 8) {
        return RecolourAll(*this, [](uint8_t& blue, uint8_t& green, uint8_t& red) {
            blue = static_cast<uint8_t>(~blue);
            green = static_cast<uint8_t>(~green);
            red = static_cast<uint8_t>(~red);
        });
    }
    if (IsTransparent()) {
        const RGBQUAD c = GetTransColor();
        SetTransColor(RGBQUAD{uint8_t(~c.rgbBlue), uint8_t(~c.rgbGreen), uint8_t(~c.rgbRed), c.rgbReserved});
    }
    return ParallelRows(
               m_height,
               [&](uint32_t begin, uint32_t end) {
                   // The count covers the pixel bytes alone, leaving any row padding as it is.
                   for (uint32_t y = begin; y < end; ++y) InvertBytes(GetBits(y), size_t{m_width} * 3);
               },
               this) ||
           Cancelled(*this);
}

// Judges by depth and palette, so a 24-bit picture whose pixels all happen to be grey still yields
// false.
bool CPicture::IsGrayScale() const { return m_bpp <= 8 && HasGreyRamp(*this); }

bool CPicture::GrayScale() {
    if (!IsValid()) return NoPicture(*this);
    // Grey pictures of fewer than 8 bits go on, because callers such as Threshold need one byte
    // per pixel.
    if (m_bpp == 8 && IsGrayScale()) return true;
    // The result is built apart from this picture, whose pixels stay intact until StoreResult, so
    // a stopped conversion loses nothing.
    CPicture storage(m_width, m_height, 8, m_type);
    if (!storage.IsValid()) {
        SetLastError(storage.GetLastError());
        return false;
    }
    storage.SetGrayPalette();
    bool done = true;
    if (m_bpp <= 8) {
        // Zero-filled, so an index beyond the palette turns into level 0.
        std::array<uint8_t, 256> greyOf{};
        for (uint32_t i = 0; i < GetNumColors(); ++i)
            greyOf[i] = Luminance(m_palette[i].rgbRed, m_palette[i].rgbGreen, m_palette[i].rgbBlue);
        done = ParallelRows(
            m_height,
            [&](uint32_t begin, uint32_t end) {
                for (uint32_t y = begin; y < end; ++y) {
                    uint8_t* out = storage.GetBits(y);
                    // Unpacks straight into the output row and then replaces the indices in place,
                    // which saves a temporary buffer.
                    UnpackIndices(GetBits(y), m_bpp, m_width, out);
                    for (uint32_t x = 0; x < m_width; ++x) out[x] = greyOf[out[x]];
                }
            },
            this);
    } else {
        done = ParallelRows(
            m_height,
            [&](uint32_t begin, uint32_t end) {
                for (uint32_t y = begin; y < end; ++y) {
                    const uint8_t* p = GetBits(y);
                    uint8_t* out = storage.GetBits(y);
                    for (uint32_t x = 0; x < m_width; ++x, p += 3) out[x] = Luminance(p[2], p[1], p[0]);
                }
            },
            this);
    }
    // Has to come before the transparency update, or a stopped run would leave the old pixels with
    // a new transparent colour.
    if (!done) return Cancelled(*this);
    // In the grey palette the index equals the level, so a transparent colour of luminance 90
    // becomes index 90.
    if (IsTransparent()) {
        const RGBQUAD colour = GetTransColor();
        const uint8_t grey = Luminance(colour.rgbRed, colour.rgbGreen, colour.rgbBlue);
        m_trans_index = grey;
        m_trans_colour = RGBQUAD{grey, grey, grey, 0};
    }
    StoreResult(storage, std::move(m_alpha), std::move(m_selection));
    return true;
}

bool CPicture::Threshold(uint8_t level) {
    // Leaves 8-bit pixels whose values are grey levels, so the loop below can compare and write
    // bytes directly.
    if (!GrayScale()) return false;
    return ParallelRows(
               m_height,
               [&](uint32_t begin, uint32_t end) {
                   for (uint32_t y = begin; y < end; ++y) {
                       uint8_t* p = GetBits(y);
                       // The comparison is strict: with level 128, 128 becomes 0 and 129 becomes
                       // 255. Level 255 makes the whole picture black.
                       for (uint32_t x = 0; x < m_width; ++x) p[x] = p[x] > level ? 255 : 0;
                   }
               },
               this) ||
           Cancelled(*this);
}

// Replaces hue and saturation while keeping lightness, which is found with the same rounding as in
// RGBtoHSL and used as the index into the ramp.
bool CPicture::Colorize(uint8_t hue, uint8_t saturation) {
    const std::array<RGBQUAD, 256> ramp = LightnessRamp(hue, saturation);
    return RecolourAll(*this, [&ramp](uint8_t& blue, uint8_t& green, uint8_t& red) {
        const RGBQUAD colour = ramp[Lightness(std::max({red, green, blue}), std::min({red, green, blue}))];
        blue = colour.rgbBlue;
        green = colour.rgbGreen;
        red = colour.rgbRed;
    });
}

bool CPicture::ShiftRGB(long red, long green, long blue) {
    auto shifted = [](long shift) { return MakeTable([shift](int v) { return ClampLevel(v + shift); }); };
    // ApplyTables takes its tables in blue, green, red order, the reverse of this method's
    // parameters.
    return ApplyTables(*this, shifted(blue), shifted(green), shifted(red));
}

// Contrast is a percentage around the middle level 128, with 100 leaving it unchanged and 0
// flattening everything to 128 plus brightness. Level 200 with contrast 150 and brightness 10
// gives 128 + 108 + 10 = 246.
bool CPicture::Light(long brightness, long contrast) {
    return ApplyTable(*this,
                      MakeTable([=](int v) { return ClampLevel(128 + (v - 128) * contrast / 100 + brightness); }));
}

bool CPicture::Gamma(float gamma) {
    // Written as a negated comparison so that NaN is refused as well.
    if (!(gamma > 0) || !std::isfinite(gamma)) {
        SetLastError("Invalid gamma");
        return false;
    }
    // Levels 0 and 255 stay fixed, and a gamma above 1 brightens those between: gamma 2 takes 64
    // to 128.
    return ApplyTable(
        *this, MakeTable([=](int v) { return ClampLevel(std::lround(255.0 * std::pow(v / 255.0, 1.0 / gamma))); }));
}

bool CPicture::Noise(long level) {
    // Must run before the rows are touched: it settles how many samples a pixel has, and 0 means
    // failure.
    const uint32_t channels = PrepareSamples(*this);
    if (channels == 0) return false;
    const long spread = std::clamp(level, 0L, 255L);
    const size_t rowValues = size_t{m_width} * channels;
    return ParallelRows(
               m_height,
               [&](uint32_t begin, uint32_t end) {
                   for (uint32_t y = begin; y < end; ++y) {
                       // A small generator per row: the result does not depend on how the rows are shared out.
                       uint32_t state = 0x9E3779B9u * (y + 1);
                       uint8_t* p = GetBits(y);
                       for (size_t n = 0; n < rowValues; ++n) {
                           // These shifts would keep a zero state at zero for ever. The seed
                           // multiplier is odd, so the product is non-zero for any row number
                           // below the 32-bit limit.
                           state ^= state << 13;
                           state ^= state >> 17;
                           state ^= state << 5;
                           // The multiply and shift scale the state to 0..spread without a
                           // division, and the subtraction centres it: spread 20 gives -10 to 10,
                           // spread 255 gives -127 to 128, and spread 0 changes nothing.
                           const long offset =
                               static_cast<long>((uint64_t{state} * uint64_t(spread + 1)) >> 32) - spread / 2;
                           p[n] = ClampLevel(p[n] + offset);
                       }
                   }
               },
               this) ||
           Cancelled(*this);
}

// Uses one range for all three channels, so they are scaled alike. Channels spanning 20..180,
// 40..220 and 10..200 are stretched together from 10..220.
bool CPicture::HistogramStretch() {
    if (!IsValid()) return NoPicture(*this);
    const SLevelCounts counts = CountLevels(*this, false);
    // Starts reversed so that the first channel's range replaces both values.
    int low = 255, high = 0;
    for (const auto* channel : {&counts.blue, &counts.green, &counts.red}) {
        const auto [channelLow, channelHigh] = LevelRange(*channel, counts.pixels, 0);
        low = std::min(low, channelLow);
        high = std::max(high, channelHigh);
    }
    return ApplyTable(*this, StretchTable(low, high));
}

bool CPicture::HistogramNormalize() {
    if (!IsValid()) return NoPicture(*this);
    // Each channel on its own, ignoring the darkest and the lightest half per cent of pixels.
    constexpr double kIgnored = 0.005;
    const SLevelCounts counts = CountLevels(*this, false);
    auto table = [&](const std::array<uint64_t, 256>& channel) {
        const auto [low, high] = LevelRange(channel, counts.pixels, kIgnored);
        return StretchTable(low, high);
    };
    // Separate ranges scale the channels differently, so unlike HistogramStretch this can shift
    // the colour balance.
    return ApplyTables(*this, table(counts.blue), table(counts.green), table(counts.red));
}

bool CPicture::HistogramEqualize() {
    if (!IsValid()) return NoPicture(*this);
    const SLevelCounts counts = CountLevels(*this, false);
    // All counts are taken before any colour changes, and each channel is equalized by its own
    // distribution.
    return ApplyTables(*this, EqualizeTable(counts.blue, counts.pixels), EqualizeTable(counts.green, counts.pixels),
                       EqualizeTable(counts.red, counts.pixels));
}

// A fixed curve that needs no counting: it lifts the dark levels most, taking 3 to 64 while 0 and
// 255 stay put.
bool CPicture::HistogramLog() {
    return ApplyTable(*this,
                      MakeTable([](int v) { return ClampLevel(std::lround(255 * std::log1p(v) / std::log(256.0))); }));
}

// Another fixed curve, equal to Gamma with a value of 2: level 16 becomes 64.
bool CPicture::HistogramRoot() {
    return ApplyTable(*this, MakeTable([](int v) { return ClampLevel(std::lround(255 * std::sqrt(v / 255.0))); }));
}

long CPicture::Histogram(long* red, long* green, long* blue, long* grey, long colourSpace) const {
    // Each table that is given must hold 256 entries. They are cleared before the checks, so a
    // call that returns 0 early still leaves zeros in them.
    for (long* table : {red, green, blue, grey})
        if (table) std::fill(table, table + 256, 0L);
    if (!IsValid() || colourSpace != 0) return 0;
    const SLevelCounts counts = CountLevels(*this, grey != nullptr);
    long peak = 0;
    auto fill = [&peak](long* table, const std::array<uint64_t, 256>& source) {
        for (size_t v = 0; v < 256; ++v) {
            const long count = static_cast<long>(source[v]);
            // A null table skips the copy but its channel still counts towards the peak. Grey
            // joins the peak just when its table is requested.
            if (table) table[v] = count;
            peak = std::max(peak, count);
        }
    };
    fill(red, counts.red);
    fill(green, counts.green);
    fill(blue, counts.blue);
    if (grey) fill(grey, counts.grey);
    return peak;
}

float CPicture::Mean() const {
    if (!IsValid()) return 0;
    const SLevelCounts counts = CountLevels(*this, true);
    double sum = 0;
    // Weights each grey level by its pixel count: three pixels at 10 and one at 50 give 80 / 4 =
    // 20.
    for (size_t v = 0; v < 256; ++v) sum += double(v) * double(counts.grey[v]);
    return static_cast<float>(sum / double(counts.pixels));
}

bool CPicture::HuePalette(float correction) {
    if (!IsValid()) return NoPicture(*this);
    if (m_bpp > 8) {
        SetLastError("A hue palette needs a palette picture");
        return false;
    }
    // Dark levels blue (hue 170) through green to red for the lightest, the span scaled by correction.
    const size_t count = m_palette.size();
    for (size_t i = 0; i < count; ++i) {
        // With 256 entries and a correction of 1, entry 0 gets hue 170, entry 128 gets 84.67,
        // floored to 84, and entry 255 gets 0.
        const double hue = 170.0 - 170.0 * correction * double(i) / double(count - 1);
        // Larger corrections go below zero and wrap round the circle: a correction of 2 ends at
        // -170, which becomes 86. Rounding down keeps the steps even across zero, where truncation
        // would give 0 twice the span.
        const auto wrapped = static_cast<uint8_t>(static_cast<long>(std::floor(hue)) & 0xFF);
        m_palette[i] = HSLtoRGB(RGBQUAD{128, 255, wrapped, 0});
    }
    return true;
}
