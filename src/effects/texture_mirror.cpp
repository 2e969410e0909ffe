#include <algorithm>
#include <cstring>
#include <vector>

#include "effects/bgr_rows.h"
#include "effects/copies.h"
#include "effects/transparency.h"
#include "kit/parallel.h"

namespace {

// Row y's alpha to its places on the mirrored canvas.
void MirrorAlphaRow(const CPicture& source, uint32_t y, CPicture& canvas, const SMirrorImageArgs& settings) {
    const uint32_t width = source.GetWidth(), height = source.GetHeight();
    uint8_t* target = canvas.AlphaGetPointer(0, settings.vertical ? height + y : y);
    ReadAlphaRow(source, y, target);
    if (settings.horizontal) std::reverse_copy(target, target + width, target + width);
    if (settings.vertical) std::copy_n(target, canvas.GetWidth(), canvas.AlphaGetPointer(0, height - 1 - y));
}

// (texture * opacity + picture * (100 - opacity)) / 100 for each byte. An opacity within 0..100 is
// worked out in 16-bit lanes the compiler vectorises (the sum stays within 25500, where a multiply
// by 5243 and a shift by 19 divide by 100 exactly); any other (a stored setting) goes through a
// table of every pair, held to the byte range.
class CTextureMix {
public:
    explicit CTextureMix(int opacity) : m_opacity(opacity) {
        if (InRange()) return;
        m_table.resize(256 * 256);
        const int64_t pictureWeight = 100 - int64_t{opacity};
        for (int t = 0; t < 256; ++t)
            for (int c = 0; c < 256; ++c)
                m_table[size_t(t) << 8 | size_t(c)] =
                    static_cast<uint8_t>(std::clamp<int64_t>((t * int64_t{opacity} + c * pictureWeight) / 100, 0, 255));
    }

    void Row(const uint8_t* texture, const uint8_t* picture, size_t count, uint8_t* out) const {
        if (!InRange()) {
            for (size_t i = 0; i < count; ++i) out[i] = m_table[size_t{texture[i]} << 8 | picture[i]];
            return;
        }
        const auto textureWeight = static_cast<uint16_t>(m_opacity);
        const auto pictureWeight = static_cast<uint16_t>(100 - m_opacity);
        for (size_t i = 0; i < count; ++i) {
            const auto sum = static_cast<uint16_t>(texture[i] * textureWeight + picture[i] * pictureWeight);
            out[i] = static_cast<uint8_t>(static_cast<uint16_t>(uint32_t{sum} * 5243u >> 16) >> 3);
        }
    }

private:
    bool InRange() const { return m_opacity >= 0 && m_opacity <= 100; }

    int m_opacity;
    std::vector<uint8_t> m_table;
};

}  // namespace

CEffectResult BackgroundTexture(CPicture& source, std::unique_ptr<CPicture>& output,
                                const SBackgroundTextureArgs& settings) {
    if (CEffectResult check = CheckSource(source); !check.Ok()) return check;
    CPicture texture;
    if (CEffectResult read = ReadEffectPicture(settings.texturePath, texture, FORMAT_UNKNOWN); !read.Ok()) return read;
    output.reset();

    const CTextureMix mix(settings.opacity);
    CKeptAlpha kept(source);
    // Only a texture of no weight leaves the picture as it was.
    if (settings.opacity != 0) kept.PaintedAll();
    // Each row is read before it is written, and only by its own band.
    CPixelWriter pixels(source);
    const CPixelReader tile(texture);
    const uint32_t width = pixels.Width();
    ParallelRows(pixels.Height(), [&](uint32_t begin, uint32_t end) {
        CBgrRowOut out(pixels);
        std::vector<uint8_t> sourceScratch, tiled(size_t{width} * 3);
        for (uint32_t y = begin; y < end; ++y) {
            const uint8_t* picture = ReadBgrRow(pixels, y, sourceScratch);
            ReadTiledBgrRow(tile, 0, y, width, tiled.data());
            uint8_t* mixed = out.Begin(y);
            mix.Row(tiled.data(), picture, size_t{width} * 3, mixed);
            out.Commit();
        }
    });
    kept.Finish();
    return CEffectResult::Done();
}

CEffectResult MirrorImage(const CPicture& source, std::unique_ptr<CPicture>& output, const SMirrorImageArgs& settings) {
    if (CEffectResult check = CheckSource(source); !check.Ok()) return check;
    const CPixelReader from(source);
    const uint32_t width = from.Width(), height = from.Height();
    std::unique_ptr<CPicture> canvas;
    CEffectResult made = MakeNewCanvas(source, int64_t{width} * (settings.horizontal ? 2 : 1),
                                       int64_t{height} * (settings.vertical ? 2 : 1), canvas);
    if (!made.Ok()) return made;

    // The canvas is 24-bit: rows are built in place and copied to their mirror row. The alpha, if
    // any, is mirrored alike.
    CPixelWriter to(*canvas);
    const size_t rowBytes = size_t{width} * 3;
    const bool alpha = HasAlpha(source);
    if (alpha) canvas->AlphaCreate();
    ParallelRows(height, [&](uint32_t begin, uint32_t end) {
        std::vector<uint8_t> scratch;
        for (uint32_t y = begin; y < end; ++y) {
            if (alpha) MirrorAlphaRow(source, y, *canvas, settings);
            const uint8_t* row = ReadBgrRow(from, y, scratch);
            uint8_t* target = to.RowBgr(settings.vertical ? height + y : y);
            std::memcpy(target, row, rowBytes);
            if (settings.horizontal) {
                uint8_t* mirrored = target + rowBytes;
                for (uint32_t x = 0; x < width; ++x)
                    std::memcpy(mirrored + size_t{width - 1 - x} * 3, row + size_t{x} * 3, 3);
            }
            if (settings.vertical)
                std::memcpy(to.RowBgr(height - 1 - y), target, rowBytes * (settings.horizontal ? 2 : 1));
        }
    });
    output = std::move(canvas);
    return CEffectResult::Done();
}
