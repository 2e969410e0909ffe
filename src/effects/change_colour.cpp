#include "effects/change_colour.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include "kit/parallel.h"

namespace {

RGBQUAD Hsl(uint8_t red, uint8_t green, uint8_t blue) { return CPicture::RGBtoHSL(RGBQUAD{blue, green, red, 0}); }

// The kit's hue of every colour, without a division per pixel. A hue depends only on the
// differences between the channels, so a colour has the hue of the colour less its smallest
// channel; those colours have a 0 channel and fit three tables of 256 x 256. Saturation and
// lightness depend only on the largest and smallest channel.
class CHueTables {
public:
    static const CHueTables& Get() {
        static const CHueTables tables;
        return tables;
    }
    // The hue tables by address, to be copied into the loops that use them: held in registers
    // there, the compiler need not fetch them again after every store into the picture.
    struct SView {
        const uint8_t* red_zero;
        const uint8_t* green_zero;
        const uint8_t* blue_zero;
        uint8_t Hue(uint8_t red, uint8_t green, uint8_t blue, uint8_t min) const {
            if (red == min) return red_zero[Index(green - min, blue - min)];
            if (green == min) return green_zero[Index(red - min, blue - min)];
            return blue_zero[Index(red - min, green - min)];
        }
    };
    SView View() const { return {m_red_zero.data(), m_green_zero.data(), m_blue_zero.data()}; }
    // Lightness in rgbBlue, saturation in rgbGreen, as the kit gives them.
    RGBQUAD SaturationLightness(uint8_t max, uint8_t min) const { return m_saturation_lightness[Index(max, min)]; }
    static size_t Index(int a, int b) { return size_t(a) << 8 | size_t(b); }

private:
    CHueTables() : m_red_zero(kSize), m_green_zero(kSize), m_blue_zero(kSize), m_saturation_lightness(kSize) {
        for (int a = 0; a < 256; ++a)
            for (int b = 0; b < 256; ++b) {
                const size_t i = Index(a, b);
                m_red_zero[i] = Hsl(0, uint8_t(a), uint8_t(b)).rgbRed;
                m_green_zero[i] = Hsl(uint8_t(a), 0, uint8_t(b)).rgbRed;
                m_blue_zero[i] = Hsl(uint8_t(a), uint8_t(b), 0).rgbRed;
                if (a >= b) m_saturation_lightness[i] = Hsl(uint8_t(a), uint8_t(b), uint8_t(b));
            }
    }
    static constexpr size_t kSize = 256 * 256;
    std::vector<uint8_t> m_red_zero, m_green_zero, m_blue_zero;
    std::vector<RGBQUAD> m_saturation_lightness;
};

}  // namespace

CEffectResult ChangeColour(CPicture& source, std::unique_ptr<CPicture>& output, const SChangeColourArgs& settings) {
    if (CEffectResult check = CheckSource(source); !check.Ok()) return check;
    output.reset();
    if (settings.tolerance <= 0) return CEffectResult::Done();
    const CHueTables& tables = CHueTables::Get();
    const int fromHue = CPicture::RGBtoHSL(RGBtoRGBQUAD(settings.from)).rgbRed;
    const uint8_t toHue = CPicture::RGBtoHSL(RGBtoRGBQUAD(settings.to)).rgbRed;

    // What a changed pixel becomes, by its largest and smallest channel.
    std::vector<RGBQUAD> changed(256 * 256);
    for (int max = 0; max < 256; ++max)
        for (int min = 0; min <= max; ++min) {
            const RGBQUAD sl = tables.SaturationLightness(uint8_t(max), uint8_t(min));
            changed[CHueTables::Index(max, min)] = CPicture::HSLtoRGB(RGBQUAD{sl.rgbBlue, sl.rgbGreen, toHue, 0});
        }
    // Each pixel is read before it is written, and only by its own row's band.
    CPixelWriter pixels(source);
    const uint32_t width = pixels.Width();
    const CHueTables::SView hues = tables.View();
    const int tolerance = settings.tolerance;
    ParallelRows(pixels.Height(), [&pixels, &changed, hues, fromHue, tolerance, width](uint32_t begin, uint32_t end) {
        const RGBQUAD* const changedBy = changed.data();
        auto inRange = [&](int hue) { return std::abs(hue - fromHue) < tolerance; };
        for (uint32_t y = begin; y < end; ++y) {
            if (pixels.IsDirect()) {
                uint8_t* p = pixels.RowBgr(y);
                for (uint32_t x = 0; x < width; ++x, p += 3) {
                    const uint8_t max = std::max({p[0], p[1], p[2]}), min = std::min({p[0], p[1], p[2]});
                    if (!inRange(hues.Hue(p[2], p[1], p[0], min))) continue;
                    const RGBQUAD c = changedBy[CHueTables::Index(max, min)];
                    p[0] = c.rgbBlue;
                    p[1] = c.rgbGreen;
                    p[2] = c.rgbRed;
                }
                continue;
            }
            // Palette pictures: only the changed pixels take a new (nearest) entry.
            for (uint32_t x = 0; x < width; ++x) {
                const RGBQUAD c = pixels.Get(x, y);
                const uint8_t max = std::max({c.rgbRed, c.rgbGreen, c.rgbBlue});
                const uint8_t min = std::min({c.rgbRed, c.rgbGreen, c.rgbBlue});
                if (inRange(hues.Hue(c.rgbRed, c.rgbGreen, c.rgbBlue, min)))
                    pixels.Set(x, y, changedBy[CHueTables::Index(max, min)]);
            }
        }
    });
    return CEffectResult::Done();
}
