/*
 * Turns command choices into picture sizes and palette or opacity changes, made in place on the
 * caller's CPicture. Sides derived from a ratio or scale go through ComputedSide, which, like
 * ToThousandths, relies on TruncateToInt to bound a float before it becomes an integer. Nothing is
 * remembered between calls.
 */
#include "catalogue/picture_operations.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "kit/picture.h"
#include "kit/quantizer.h"

namespace {

// Resample mode for thumbnails and icons: nearest pixel.
constexpr int kNearestPixel = 1;
constexpr float kHuePaletteCorrection = 1.0f;
// Quantizer depth for optimised palettes.
constexpr uint32_t kQuantizerBits = 7;
constexpr float kThousandth = 0.001f;

// Casting a float outside the int32_t range is undefined, so both ends are tested first. The
// negated comparisons also catch NaN, which gives INT32_MIN.
int32_t TruncateToInt(float value) {
    const float truncated = std::trunc(value);
    if (!(truncated > -2147483648.0f)) return INT32_MIN;
    if (!(truncated < 2147483648.0f)) return INT32_MAX;
    return static_cast<int32_t>(truncated);
}

}  // namespace

bool ReduceToThumbnail(CPicture& picture, uint32_t width, uint32_t height, bool keepAspect) {
    // The product is taken in double, so large sides cannot overflow. A 1000 × 10 picture at width
    // 50 gives 0.5, truncated to 0 and raised to 1.
    if (keepAspect && picture.GetWidth() > 0)
        height = static_cast<uint32_t>(
            ComputedSide(static_cast<float>(static_cast<double>(picture.GetHeight()) * width / picture.GetWidth())));
    return picture.Resample(width, height, kNearestPixel);
}

bool ReduceToIcon(CPicture& picture, int side) { return picture.Resample(side, side, kNearestPixel); }

namespace {
constexpr int kIconSides[] = {8, 16, 24, 32, 64};
constexpr int kIconSideFallback = 24;
}  // namespace

int IconSide(int index) {
    return index >= 0 && index < static_cast<int>(std::size(kIconSides)) ? kIconSides[index] : kIconSideFallback;
}

int IconSizeIndex(int side) {
    const auto found = std::find(std::begin(kIconSides), std::end(kIconSides), side);
    return found == std::end(kIconSides) ? -1 : static_cast<int>(found - std::begin(kIconSides));
}

bool MakePseudoColours(CPicture& picture) {
    if (!picture.IsGrayScale() && !picture.GrayScale()) return false;
    return picture.HuePalette(kHuePaletteCorrection);
}

bool SetOpacityLevel(CPicture& picture, uint8_t level) {
    constexpr uint8_t kOpaque = 255;
    if (!picture.AlphaIsValid()) {
        // The new channel is filled with 255 before the level is applied, so the result does not
        // depend on its initial contents.
        if (!picture.AlphaCreate()) return false;
        picture.AlphaSet(kOpaque);
    }
    picture.AlphaSetMax(level);
    return true;
}

bool DecreaseBppWithPalette(CPicture& picture, uint32_t bits, bool optimised, bool errorDiffusion) {
    const bool decreased = optimised && (bits == 4 || bits == 8)
                               ? ReduceToOptimisedPalette(picture, bits, kQuantizerBits, errorDiffusion)
                               : picture.DecreaseBpp(bits, errorDiffusion);
    if (!picture.AlphaPaletteIsValid()) picture.AlphaPaletteEnable(false);
    return decreased;
}

// 1.5 gives 1500 and -1.2345 gives -1234; a product beyond int32_t stops at its nearest end.
int32_t ToThousandths(float value) { return TruncateToInt(value * 1000.0f); }

float FromThousandths(int32_t thousandths) { return static_cast<float>(thousandths) * kThousandth; }

SPictureSize ResizedSize(const CPicture& picture, const SResizeChoice& choice) {
    // Given sides pass through unbounded; only scaled ones are held within ComputedSide's limits.
    if (!choice.scale_image) return {choice.width, choice.height};
    return {ComputedSide(static_cast<float>(picture.GetWidth()) * choice.scale),
            ComputedSide(static_cast<float>(picture.GetHeight()) * choice.scale)};
}

int32_t ComputedSide(float side) { return std::clamp(TruncateToInt(side), 1, static_cast<int32_t>(kMaxDimension)); }
