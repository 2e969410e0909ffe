/*
 * Maps a command id and its integer parameters to one picture operation, and builds such
 * parameters from dialog values. RunFilterCommand looks for the id in the convolution table first
 * and leaves the rest to a switch; colour reduction goes on to DecreaseBppWithPalette, which may
 * compute a palette before reducing. ThousandthsParams and ResizeParams fill the slots in the
 * order the switch reads them, so a slot moved on one side must move on the other.
 */
#include "document/filter_commands.h"

#include <cmath>
#include <vector>

#include "document/commands.h"
#include "document/quantizer.h"
#include "kit/picture.h"

namespace {

// Filter receives the weights as a bare pointer plus size, so values must hold exactly size times
// size numbers.
struct CKernel {
    int command;
    long size;
    long divisor;
    long offset;
    std::vector<long> values;
};

// Rows in storage order.
const std::vector<CKernel>& Kernels() {
    // Each divisor equals the sum of its kernel's weights, so the two must be changed together:
    // ID_SHARPEN has 15 - 8 = 7 and ID_GAUSSIAN_5X5 has 4 + 12 + 20 + 12 + 4 = 52. The weights of
    // ID_EDGE and ID_EMBOSS cancel out to 0.
    static const std::vector<CKernel> kernels = {
        {ID_BLUR, 3, 9, 0, {1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {ID_SOFTEN, 3, 16, 0, {1, 1, 1, 1, 8, 1, 1, 1, 1}},
        {ID_GAUSSIAN_3X3, 3, 16, 0, {1, 2, 1, 2, 4, 2, 1, 2, 1}},
        {ID_GAUSSIAN_5X5, 5, 52, 0, {0, 1, 2, 1, 0, 1, 3, 4, 3, 1, 2, 4, 8, 4, 2, 1, 3, 4, 3, 1, 0, 1, 2, 1, 0}},
        {ID_SHARPEN, 3, 7, 0, {-1, -1, -1, -1, 15, -1, -1, -1, -1}},
        {ID_EDGE, 3, 0, 0, {-1, -1, -1, -1, 8, -1, -1, -1, -1}},
        {ID_EMBOSS, 3, 0, 127, {0, 0, -1, 0, 0, 0, 1, 0, 0}},
    };
    return kernels;
}

// The pointer leads into the static table, which is not changed once built, so it stays valid
// after the call. Null means the command is not a convolution.
const CKernel* FindKernel(int command) {
    for (const CKernel& kernel : Kernels())
        if (kernel.command == command) return &kernel;
    return nullptr;
}

// The brightness and contrast of the three light commands.
constexpr long kLightStep = 20;
constexpr long kPlainContrast = 100;
constexpr long kStrongContrast = 120;
constexpr long kNoiseLevel = 50;
constexpr long kMedianSize = 3;
constexpr long kMorphologySize = 2;
constexpr float kThousandth = 0.001f;

// Quantizer depth for optimised palettes.
constexpr uint32_t kQuantizerBits = 7;

// Clamps before converting, because casting a float outside the range of int32_t is undefined.
// Both bounds are powers of two and so exact as floats: 3e9 gives INT32_MAX. The negated
// comparisons matter for NaN, which fails them and gives INT32_MIN.
int32_t TruncateToInt(float value) {
    const float truncated = std::trunc(value);
    if (!(truncated > -2147483648.0f)) return INT32_MIN;
    if (!(truncated < 2147483648.0f)) return INT32_MAX;
    return static_cast<int32_t>(truncated);
}

}  // namespace

bool RunFilterCommand(CPicture& picture, int command, const COpParams& p) {
    if (const CKernel* kernel = FindKernel(command))
        return picture.Filter(kernel->values.data(), kernel->size, kernel->divisor, kernel->offset);
    switch (command) {
    case ID_MIRROR: return picture.Mirror();
    case ID_FLIP: return picture.Flip();
    case ID_NEGATIVE: return picture.Negative();
    case ID_GRAY_SCALE: return picture.GrayScale();
    case ID_ROTATE_LEFT: return picture.RotateLeft();
    case ID_ROTATE_RIGHT: return picture.RotateRight();
    // Undoes the scaling of ThousandthsParams: 1500 becomes 1.5.
    case ID_ROTATE: return picture.Rotate(static_cast<float>(p[0]) * kThousandth);
    case ID_RESIZE: return picture.Resample(p[0], p[1], p[2]);
    case ID_DECREASE_BPP: return DecreaseBppWithPalette(picture, static_cast<uint32_t>(p[0]), p[1] == 1, p[2] != 0);
    case ID_INCREASE_BPP: return picture.IncreaseBpp(static_cast<uint32_t>(p[0]));
    case ID_DITHER: return picture.Dither(p[0]);
    case ID_THRESHOLD: return picture.Threshold(static_cast<uint8_t>(p[0]));
    case ID_COLORIZE:
        if (p[0] != 0) return picture.Colorize(static_cast<uint8_t>(p[1]), static_cast<uint8_t>(p[2]));
        return picture.ShiftRGB(p[1], p[2], p[3]);
    case ID_LIGHTEN: return picture.Light(kLightStep, kPlainContrast);
    case ID_DARKEN: return picture.Light(-kLightStep, kPlainContrast);
    case ID_CONTRAST: return picture.Light(p[0], kStrongContrast);
    case ID_GAMMA: return picture.Gamma(static_cast<float>(p[0]) * kThousandth);
    case ID_ADD_NOISE: return picture.Noise(kNoiseLevel);
    case ID_MEDIAN: return picture.Median(kMedianSize);
    case ID_ERODE: return picture.Erode(kMorphologySize);
    case ID_DILATE: return picture.Dilate(kMorphologySize);
    case ID_CONTOUR: return picture.Contour();
    case ID_HISTOGRAM_STRETCH: return picture.HistogramStretch();
    case ID_HISTOGRAM_EQUALIZE: return picture.HistogramEqualize();
    case ID_HISTOGRAM_NORMALIZE: return picture.HistogramNormalize();
    case ID_HISTOGRAM_LOG: return picture.HistogramLog();
    case ID_HISTOGRAM_ROOT: return picture.HistogramRoot();
    default: return true;
    }
}

bool DecreaseBppWithPalette(CPicture& picture, uint32_t bits, bool optimised, bool errorDiffusion) {
    std::vector<RGBQUAD> palette;
    // Other depths leave the palette empty, which turns into the null pointer and zero count given
    // to DecreaseBpp below. For 4 bits, colours is 1 << 4 = 16.
    if (optimised && (bits == 4 || bits == 8)) {
        const uint32_t colours = 1u << bits;
        COctreeQuantizer quantizer(colours, kQuantizerBits);
        const std::vector<uint8_t> dib = picture.CopyToDib();
        quantizer.AddImage(dib.data(), dib.size());
        // BuildPalette writes through a bare pointer, so the entries have to exist before the
        // call.
        palette.assign(colours, RGBQUAD{});
        quantizer.BuildPalette(palette.data(), colours);
    }
    const bool decreased = picture.DecreaseBpp(bits, errorDiffusion, palette.empty() ? nullptr : palette.data(),
                                               static_cast<uint32_t>(palette.size()));
    if (!picture.AlphaPaletteIsValid()) picture.AlphaPaletteEnable(false);
    return decreased;
}

COpParams ThousandthsParams(float value) { return {TruncateToInt(value * 1000.0f), 0, 0, 0}; }

// Fractions are cut off when scaling: a 101 by 50 picture at 0.5 becomes 50 by 25, and the
// choice's own width and height are ignored.
COpParams ResizeParams(const CPicture& picture, const CResizeChoice& choice) {
    if (!choice.scale_image) return {choice.width, choice.height, choice.method, 0};
    return {TruncateToInt(static_cast<float>(picture.GetWidth()) * choice.scale),
            TruncateToInt(static_cast<float>(picture.GetHeight()) * choice.scale), choice.method, 0};
}
