#include <algorithm>
#include <cstring>
#include <vector>

#include "effects/bgr_rows.h"
#include "effects/copies.h"
#include "kit/parallel.h"

CEffectResult BackgroundTexture(CPicture& source, std::unique_ptr<CPicture>& output,
                                const SBackgroundTextureSettings& settings) {
    if (CEffectResult check = CheckSource(source); !check.Ok()) return check;
    CPicture texture;
    if (CEffectResult read = ReadEffectPicture(settings.texturePath, texture, FORMAT_UNKNOWN); !read.Ok()) return read;
    output.reset();

    // Every (texture, picture) channel pair mixed once; an opacity outside 0..100 (a stored
    // setting) would leave the byte range, so results are held to it.
    std::vector<uint8_t> mix(256 * 256);
    const int64_t pictureWeight = 100 - int64_t{settings.opacity};
    for (int t = 0; t < 256; ++t)
        for (int c = 0; c < 256; ++c)
            mix[size_t(t) << 8 | size_t(c)] = static_cast<uint8_t>(
                std::clamp<int64_t>((t * int64_t{settings.opacity} + c * pictureWeight) / 100, 0, 255));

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
            for (size_t i = 0; i < size_t{width} * 3; ++i) mixed[i] = mix[size_t{tiled[i]} << 8 | picture[i]];
            out.Commit();
        }
    });
    return CEffectResult::Done();
}

CEffectResult MirrorImage(const CPicture& source, std::unique_ptr<CPicture>& output,
                          const SMirrorImageSettings& settings) {
    if (CEffectResult check = CheckSource(source); !check.Ok()) return check;
    const CPixelReader from(source);
    const uint32_t width = from.Width(), height = from.Height();
    std::unique_ptr<CPicture> canvas;
    CEffectResult made = MakeNewCanvas(source, int64_t{width} * (settings.horizontal ? 2 : 1),
                                       int64_t{height} * (settings.vertical ? 2 : 1), canvas);
    if (!made.Ok()) return made;

    // The canvas is 24-bit: rows are built in place and copied to their mirror row.
    CPixelWriter to(*canvas);
    const size_t rowBytes = size_t{width} * 3;
    ParallelRows(height, [&](uint32_t begin, uint32_t end) {
        std::vector<uint8_t> scratch;
        for (uint32_t y = begin; y < end; ++y) {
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
