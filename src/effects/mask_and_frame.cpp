// Image mask and picture frame: the picture combined with a second picture stretched to its size.
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "effects/bgr_rows.h"
#include "effects/frames.h"
#include "effects/transparency.h"
#include "kit/parallel.h"

namespace {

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
        const uint32_t width = source.GetWidth(), fileWidth = m_picture.GetWidth();
        m_columns.resize(width);
        for (uint32_t x = 0; x < width; ++x) m_columns[x] = Nearest(x, fileWidth, width);
        // The columns grow with x: the first stretched column of each file column, or of any after it.
        m_first_column.assign(size_t{fileWidth} + 1, width);
        for (uint32_t x = width; x-- > 0;) m_first_column[m_columns[x]] = x;
        for (uint32_t c = fileWidth; c-- > 0;) m_first_column[c] = std::min(m_first_column[c], m_first_column[c + 1]);
        m_height = source.GetHeight();
        return CEffectResult::Done();
    }
    int Type() const { return m_picture.GetType(); }
    // The row of the picture file that stretched row y repeats.
    uint32_t SourceRow(uint32_t y) const { return Nearest(y, m_picture.GetHeight(), m_height); }
    uint32_t FileWidth() const { return m_picture.GetWidth(); }
    // Row from of the picture file as blue, green, red triples.
    const uint8_t* FileRow(uint32_t from, std::vector<uint8_t>& scratch) const {
        return ReadBgrRow(*m_reader, from, scratch);
    }
    // The first stretched column showing file column c or one right of it (the width if none).
    uint32_t FirstColumn(uint32_t c) const { return m_first_column[c]; }
    // Stretched pixels [begin, end) of a file row into out, which holds a stretched row.
    void StretchRun(const uint8_t* fileRow, uint32_t begin, uint32_t end, uint8_t* out) const {
        // Through local pointers: stores of bytes could alias the vectors' own fields, which the
        // compiler would then read again for every pixel.
        const uint32_t* __restrict columns = m_columns.data();
        uint8_t* __restrict to = out;
        for (size_t x = begin; x < end; ++x) std::memcpy(to + x * 3, fileRow + size_t{columns[x]} * 3, 3);
    }

    // One thread's rows: a stretched picture repeats each of its rows over several of the source's,
    // so the last one stretched is kept for the rows after it.
    class CRows {
    public:
        explicit CRows(const CStretchedPicture& picture) : m_picture(picture) {}
        // Row y of the stretched picture as blue, green, red triples.
        const uint8_t* Row(uint32_t y) {
            const uint32_t from = m_picture.SourceRow(y);
            if (m_row && from == m_from) return m_row;
            m_from = from;
            m_row = m_picture.Stretch(m_picture.FileRow(from, m_read), m_stretched);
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
        StretchRun(row, 0, static_cast<uint32_t>(width), stretched.data());
        return stretched.data();
    }
    static uint32_t Nearest(uint32_t i, uint32_t size, uint32_t stretchedSize) {
        return static_cast<uint32_t>(uint64_t{i} * size / stretchedSize);
    }

    CPicture m_picture;
    std::unique_ptr<CPixelReader> m_reader;
    std::vector<uint32_t> m_columns, m_first_column;
    uint32_t m_height = 0;
};

// Mixes picture and background through the mask, byte by byte: (m · c + (255 − m) · b) / 255.
// This equals, for all 2^24 triples, the former double-precision trunc(m · q · c + (255 − m) · b · q)
// with q the single-precision 1/255 (every product there is exact, and q lies so little above
// 1/255 that no quotient reaches the next integer); in 16-bit lanes, x / 255 is
// (x + 1 + x / 256) / 256 for every sum up to 255².
// Twice as many lanes where the processor has AVX2; the same integer results either way.
__attribute__((target_clones("avx2", "default"))) void MixRow(const uint8_t* mask, const uint8_t* picture,
                                                              const uint8_t* background, uint8_t* out, size_t count) {
    // The output is often the picture row itself: mixed through a block that aliases nothing, so
    // that the loop runs in vector instructions.
    constexpr size_t kBlock = 4096;
    uint8_t block[kBlock];
    for (size_t start = 0; start < count; start += kBlock) {
        const size_t n = std::min(kBlock, count - start);
        const uint8_t* __restrict m = mask + start;
        const uint8_t* __restrict c = picture + start;
        const uint8_t* __restrict b = background + start;
        uint8_t* __restrict mixed = block;
        for (size_t i = 0; i < n; ++i) {
            const auto sum = static_cast<uint16_t>(m[i] * c[i] + (255 - m[i]) * b[i]);
            mixed[i] = static_cast<uint8_t>((sum + 1 + (sum >> 8)) >> 8);
        }
        std::memcpy(out + start, block, n);
    }
}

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

    CKeptAlpha kept(source, background);
    // Each row is read before it is written, and only by its own band.
    CPixelWriter pixels(source);
    const uint32_t w = pixels.Width();
    const size_t n = size_t{w} * 3;
    ParallelRows(pixels.Height(), [&](uint32_t begin, uint32_t end) {
        CBgrRowOut result(pixels);
        CStretchedPicture::CRows maskRows(mask);
        std::vector<uint8_t> sourceScratch, backRow(n);
        if (!background.UsesPicture()) {
            const RGBQUAD colour = background.Colour();
            for (size_t i = 0; i < n; i += 3) {
                backRow[i] = colour.rgbBlue;
                backRow[i + 1] = colour.rgbGreen;
                backRow[i + 2] = colour.rgbRed;
            }
        }
        for (uint32_t y = begin; y < end; ++y) {
            if (background.UsesPicture()) background.ReadBgr(0, y, w, backRow.data());
            const uint8_t* maskRow = maskRows.Row(y);
            MixRow(maskRow, ReadBgrRow(pixels, y, sourceScratch), backRow.data(), result.Begin(y), n);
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
        std::vector<uint8_t> sourceScratch, fileScratch, stretched(n);
        // The runs of frame pixels (byte offsets [begin, end)) of the frame row last seen, found in
        // the file's row and stretched, run by run: the picture shows through the rest, which is
        // left as it is.
        std::vector<std::pair<size_t, size_t>> runs;
        uint32_t runsFrom = 0;
        for (uint32_t y = begin; y < end; ++y) {
            if (y == begin || frame.SourceRow(y) != runsFrom) {
                runsFrom = frame.SourceRow(y);
                runs.clear();
                const uint8_t* fileRow = frame.FileRow(runsFrom, fileScratch);
                // Black frame pixels are the window onto the picture.
                auto isWindow = [&](uint32_t c) {
                    const uint8_t* p = fileRow + size_t{c} * 3;
                    return std::max({p[0], p[1], p[2]}) <= windowLevel;
                };
                for (uint32_t c = 0, fileWidth = frame.FileWidth(); c < fileWidth;) {
                    while (c < fileWidth && isWindow(c)) ++c;
                    const uint32_t runBegin = c;
                    while (c < fileWidth && !isWindow(c)) ++c;
                    const uint32_t first = frame.FirstColumn(runBegin), last = frame.FirstColumn(c);
                    if (last <= first) continue;
                    frame.StretchRun(fileRow, first, last, stretched.data());
                    runs.emplace_back(size_t{first} * 3, size_t{last} * 3);
                }
            }
            const uint8_t* picture = ReadBgrRow(pixels, y, sourceScratch);
            uint8_t* out = result.Begin(y);
            if (out != picture) std::memcpy(out, picture, n);
            uint8_t* alpha = kept.AlphaRow(y);
            for (const auto& [runBegin, runEnd] : runs) {
                std::memcpy(out + runBegin, stretched.data() + runBegin, runEnd - runBegin);
                if (alpha) std::memset(alpha + runBegin / 3, 255, (runEnd - runBegin) / 3);
            }
            result.Commit();
        }
    });
    kept.Finish();
    return CEffectResult::Done();
}
