// Image mask and picture frame: the picture combined with a second picture stretched to its size.
#include <algorithm>
#include <array>
#include <vector>

#include "effects/bgr_rows.h"
#include "effects/frames.h"
#include "kit/parallel.h"

namespace {

// The single-precision value of 1/255, slightly above it, so that 255 · q · c never falls below c.
constexpr float kByteScale = 1.0f / 255.0f;

constexpr int kNearestPixel = 1;

// JPEG rings around a frame's window and leaves its edge only nearly black; in a JPEG frame every
// channel up to this level counts as window. Lossless frames key on pure black alone.
constexpr uint8_t kLossyWindowLevel = 12;

// Reads a picture file and stretches it to the source's size by nearest pixel.
CEffectResult ReadStretched(const std::string& path, const CPicture& source, CPicture& picture) {
    if (CEffectResult read = ReadEffectPicture(path, picture); !read.Ok()) return read;
    if (!picture.Resample(source.GetWidth(), source.GetHeight(), kNearestPixel))
        return CEffectResult::Failed("Cannot stretch " + path + ": " + picture.GetLastError());
    return CEffectResult::Done();
}

// Mixes picture and background through the mask, channel by channel: each channel becomes
// trunc(m · q · c + (255 − m) · b · q) in double precision.
class CMaskMixer {
public:
    CMaskMixer() {
        for (size_t m = 0; m < 256; ++m) m_picture_weight[m] = static_cast<double>(m) * static_cast<double>(kByteScale);
    }
    uint8_t Mix(uint8_t m, uint8_t c, uint8_t b) const {
        return TruncateChannel(m_picture_weight[m] * c +
                               static_cast<double>((255 - m) * b) * static_cast<double>(kByteScale));
    }
    // With a background colour the result of a channel depends on the mask and the picture only:
    // one table per channel, indexed by m · 256 + c.
    void UseColour(RGBQUAD colour) {
        const uint8_t back[3] = {colour.rgbBlue, colour.rgbGreen, colour.rgbRed};
        for (size_t channel = 0; channel < 3; ++channel) {
            m_table[channel].resize(256 * 256);
            for (size_t m = 0; m < 256; ++m)
                for (size_t c = 0; c < 256; ++c)
                    m_table[channel][m * 256 + c] =
                        Mix(static_cast<uint8_t>(m), static_cast<uint8_t>(c), back[channel]);
        }
    }
    // background null: the colour given to UseColour.
    void MixRow(const uint8_t* mask, const uint8_t* picture, const uint8_t* background, uint8_t* out,
                uint32_t count) const {
        const size_t n = size_t{count} * 3;
        if (background) {
            for (size_t i = 0; i < n; ++i) out[i] = Mix(mask[i], picture[i], background[i]);
            return;
        }
        for (size_t i = 0; i < n; i += 3)
            for (size_t channel = 0; channel < 3; ++channel)
                out[i + channel] = m_table[channel][size_t{mask[i + channel]} * 256 + picture[i + channel]];
    }

private:
    std::array<double, 256> m_picture_weight{};
    std::array<std::vector<uint8_t>, 3> m_table;
};

}  // namespace

CEffectResult ImageMask(CPicture& source, std::unique_ptr<CPicture>& output, const SImageMaskSettings& settings) {
    if (CEffectResult check = CheckSource(source); !check.Ok()) return check;
    CPicture mask;
    if (CEffectResult read = ReadStretched(settings.maskPath, source, mask); !read.Ok()) return read;
    CEffectBackground background;
    if (CEffectResult read =
            background.Prepare(settings.backgroundColour, settings.useBackgroundPicture, settings.backgroundPath);
        !read.Ok())
        return read;
    output.reset();

    CMaskMixer mixer;
    if (!background.UsesPicture()) mixer.UseColour(background.Colour());
    // Each row is read before it is written, and only by its own band.
    CPixelWriter pixels(source);
    const CPixelReader masks(mask);
    const uint32_t w = pixels.Width();
    ParallelRows(pixels.Height(), [&](uint32_t begin, uint32_t end) {
        CBgrRowOut result(pixels);
        std::vector<uint8_t> sourceScratch, maskScratch, backRow(background.UsesPicture() ? size_t{w} * 3 : 0);
        for (uint32_t y = begin; y < end; ++y) {
            if (background.UsesPicture()) background.ReadBgr(0, y, w, backRow.data());
            mixer.MixRow(ReadBgrRow(masks, y, maskScratch), ReadBgrRow(pixels, y, sourceScratch),
                         backRow.empty() ? nullptr : backRow.data(), result.Begin(y), w);
            result.Commit();
        }
    });
    return CEffectResult::Done();
}

CEffectResult PictureFrame(CPicture& source, std::unique_ptr<CPicture>& output, const SPictureFrameSettings& settings) {
    if (CEffectResult check = CheckSource(source); !check.Ok()) return check;
    CPicture frame;
    if (CEffectResult read = ReadStretched(settings.framePath, source, frame); !read.Ok()) return read;
    output.reset();

    // Each row is read before it is written, and only by its own band.
    CPixelWriter pixels(source);
    const CPixelReader frames(frame);
    const size_t n = size_t{pixels.Width()} * 3;
    const uint8_t windowLevel = frame.GetType() == FORMAT_JPG ? kLossyWindowLevel : 0;
    ParallelRows(pixels.Height(), [&](uint32_t begin, uint32_t end) {
        CBgrRowOut result(pixels);
        std::vector<uint8_t> sourceScratch, frameScratch;
        for (uint32_t y = begin; y < end; ++y) {
            const uint8_t* picture = ReadBgrRow(pixels, y, sourceScratch);
            const uint8_t* window = ReadBgrRow(frames, y, frameScratch);
            uint8_t* out = result.Begin(y);
            // Black frame pixels are the window onto the picture.
            for (size_t i = 0; i < n; i += 3) {
                const bool inWindow = std::max({window[i], window[i + 1], window[i + 2]}) <= windowLevel;
                const uint8_t* chosen = inWindow ? picture + i : window + i;
                out[i] = chosen[0];
                out[i + 1] = chosen[1];
                out[i + 2] = chosen[2];
            }
            result.Commit();
        }
    });
    return CEffectResult::Done();
}
