// Image mask and picture frame: the picture combined with a second picture stretched to its size.
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "effects/bgr_rows.h"
#include "effects/frames.h"
#include "effects/transparency.h"
#include "kit/parallel.h"

namespace {

// The single-precision value of 1/255, slightly above it, so that 255 · q · c never falls below c.
constexpr float kByteScale = 1.0f / 255.0f;

// JPEG rings around a frame's window and leaves its edge only nearly black; in a JPEG frame every
// channel up to this level counts as window. Lossless frames key on pure black alone.
constexpr uint8_t kLossyWindowLevel = 12;

// A picture file stretched to the source's size by nearest pixel: stretched pixel (x, y) is pixel
// (x · w div W, y · h div H) of the w × h picture. Rows are stretched as they are read, so that no
// picture of the source's size is made.
class CStretchedPicture {
public:
    CEffectResult Read(const std::string& path, const CPicture& source) {
        if (CEffectResult read = ReadEffectPicture(path, m_picture); !read.Ok()) return read;
        m_reader = std::make_unique<CPixelReader>(m_picture);
        m_columns.resize(source.GetWidth());
        for (uint32_t x = 0; x < source.GetWidth(); ++x)
            m_columns[x] = Nearest(x, m_picture.GetWidth(), source.GetWidth());
        m_height = source.GetHeight();
        return CEffectResult::Done();
    }
    int Type() const { return m_picture.GetType(); }

    // One thread's rows: a stretched picture repeats each of its rows over several of the source's,
    // so the last one stretched is kept for the rows after it.
    class CRows {
    public:
        explicit CRows(const CStretchedPicture& picture) : m_picture(picture) {}
        // Row y of the stretched picture as blue, green, red triples.
        const uint8_t* Row(uint32_t y) {
            const uint32_t from = Nearest(y, m_picture.m_picture.GetHeight(), m_picture.m_height);
            if (m_row && from == m_from) return m_row;
            m_from = from;
            m_row = m_picture.Stretch(ReadBgrRow(*m_picture.m_reader, from, m_read), m_stretched);
            return m_row;
        }

    private:
        const CStretchedPicture& m_picture;
        std::vector<uint8_t> m_read, m_stretched;
        const uint8_t* m_row = nullptr;
        uint32_t m_from = 0;
    };

private:
    const uint8_t* Stretch(const uint8_t* row, std::vector<uint8_t>& stretched) const {
        const size_t width = m_columns.size();
        if (width == m_picture.GetWidth()) return row;
        stretched.resize(width * 3);
        // Through local pointers: stores of bytes could alias the vectors' own fields, which the
        // compiler would then read again for every pixel.
        const uint32_t* __restrict columns = m_columns.data();
        uint8_t* __restrict out = stretched.data();
        for (size_t x = 0; x < width; ++x) std::memcpy(out + x * 3, row + size_t{columns[x]} * 3, 3);
        return out;
    }
    static uint32_t Nearest(uint32_t i, uint32_t size, uint32_t stretchedSize) {
        return static_cast<uint32_t>(uint64_t{i} * size / stretchedSize);
    }

    CPicture m_picture;
    std::unique_ptr<CPixelReader> m_reader;
    std::vector<uint32_t> m_columns;
    uint32_t m_height = 0;
};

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
        const uint8_t* __restrict blue = m_table[0].data();
        const uint8_t* __restrict green = m_table[1].data();
        const uint8_t* __restrict red = m_table[2].data();
        for (size_t i = 0; i < n; i += 3) {
            out[i] = blue[size_t{mask[i]} * 256 + picture[i]];
            out[i + 1] = green[size_t{mask[i + 1]} * 256 + picture[i + 1]];
            out[i + 2] = red[size_t{mask[i + 2]} * 256 + picture[i + 2]];
        }
    }

private:
    std::array<double, 256> m_picture_weight{};
    std::array<std::vector<uint8_t>, 3> m_table;
};

}  // namespace

CEffectResult ImageMask(CPicture& source, std::unique_ptr<CPicture>& output, const SImageMaskArgs& settings) {
    if (CEffectResult check = CheckSource(source); !check.Ok()) return check;
    CStretchedPicture mask;
    if (CEffectResult read = mask.Read(settings.maskPath, source); !read.Ok()) return read;
    CEffectBackground background;
    if (CEffectResult read =
            background.Prepare(settings.backgroundColour, settings.useBackgroundPicture, settings.backgroundPath);
        !read.Ok())
        return read;
    output.reset();

    CMaskMixer mixer;
    if (!background.UsesPicture()) mixer.UseColour(background.Colour());
    CKeptAlpha kept(source, background);
    // Each row is read before it is written, and only by its own band.
    CPixelWriter pixels(source);
    const uint32_t w = pixels.Width();
    ParallelRows(pixels.Height(), [&](uint32_t begin, uint32_t end) {
        CBgrRowOut result(pixels);
        CStretchedPicture::CRows maskRows(mask);
        std::vector<uint8_t> sourceScratch, backRow(background.UsesPicture() ? size_t{w} * 3 : 0);
        for (uint32_t y = begin; y < end; ++y) {
            if (background.UsesPicture()) background.ReadBgr(0, y, w, backRow.data());
            const uint8_t* maskRow = maskRows.Row(y);
            mixer.MixRow(maskRow, ReadBgrRow(pixels, y, sourceScratch), backRow.empty() ? nullptr : backRow.data(),
                         result.Begin(y), w);
            result.Commit();
            // A white mask pixel shows the picture alone.
            if (uint8_t* alpha = kept.AlphaRow(y))
                for (uint32_t x = 0; x < w; ++x)
                    if (std::min({maskRow[x * 3], maskRow[x * 3 + 1], maskRow[x * 3 + 2]}) != 255) alpha[x] = 255;
        }
    });
    kept.Finish();
    return CEffectResult::Done();
}

CEffectResult PictureFrame(CPicture& source, std::unique_ptr<CPicture>& output, const SPictureFrameArgs& settings) {
    if (CEffectResult check = CheckSource(source); !check.Ok()) return check;
    CStretchedPicture frame;
    if (CEffectResult read = frame.Read(settings.framePath, source); !read.Ok()) return read;
    output.reset();

    CKeptAlpha kept(source);
    // Each row is read before it is written, and only by its own band.
    CPixelWriter pixels(source);
    const size_t n = size_t{pixels.Width()} * 3;
    const uint8_t windowLevel = frame.Type() == FORMAT_JPG ? kLossyWindowLevel : 0;
    ParallelRows(pixels.Height(), [&](uint32_t begin, uint32_t end) {
        CBgrRowOut result(pixels);
        CStretchedPicture::CRows frameRows(frame);
        std::vector<uint8_t> sourceScratch;
        for (uint32_t y = begin; y < end; ++y) {
            const uint8_t* picture = ReadBgrRow(pixels, y, sourceScratch);
            const uint8_t* window = frameRows.Row(y);
            uint8_t* out = result.Begin(y);
            uint8_t* alpha = kept.AlphaRow(y);
            // Black frame pixels are the window onto the picture.
            for (size_t i = 0; i < n; i += 3) {
                const bool inWindow = std::max({window[i], window[i + 1], window[i + 2]}) <= windowLevel;
                if (alpha && !inWindow) alpha[i / 3] = 255;
                const uint8_t* chosen = inWindow ? picture + i : window + i;
                out[i] = chosen[0];
                out[i + 1] = chosen[1];
                out[i + 2] = chosen[2];
            }
            result.Commit();
        }
    });
    kept.Finish();
    return CEffectResult::Done();
}
