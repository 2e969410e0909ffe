/*
 * Gives the effects their shared pixel access, result canvases, picture-file lookup and
 * background. Pixels at 24 bits are moved as raw blue, green, red bytes in the row, while other
 * depths are read through Get and written as the index of the nearest palette colour. A background
 * is prepared first, then fills or reads runs of pixels from one colour or a repeated tile, until
 * Release drops the tile. Failures come back as a CEffectResult with a message.
 */
#include "effects/effect.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "kit/codecs/picture_files.h"

namespace {

// Folds only the letters A to Z, so accented and other non-ASCII bytes must match exactly. The
// sizes are compared first because std::equal reads as many characters of b as a has.
bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

}  // namespace

// ---- pixel access

CPixelReader::CPixelReader(const CPicture& picture)
    : m_source(picture),
      m_bits(const_cast<uint8_t*>(picture.GetBits(0))),
      m_stride(picture.GetRowStride()),
      m_width(picture.GetWidth()),
      m_height(picture.GetHeight()),
      m_bpp(picture.GetBpp()),
      m_palette(picture.GetPalette()) {}

void CPixelReader::ReadBgr(uint32_t x, uint32_t y, uint32_t count, uint8_t* bgr) const {
    if (m_bpp == 24) {
        // Widening to size_t before multiplying keeps the byte offset and length from wrapping at
        // 32 bits.
        std::memcpy(bgr, RowBgr(y) + size_t{x} * 3, size_t{count} * 3);
        return;
    }
    for (uint32_t i = 0; i < count; ++i, bgr += 3) {
        const RGBQUAD c = Get(x + i, y);
        bgr[0] = c.rgbBlue;
        bgr[1] = c.rgbGreen;
        bgr[2] = c.rgbRed;
    }
}

CPixelWriter::CPixelWriter(CPicture& picture) : CPixelReader(picture), m_picture(picture) {
    if (m_bpp != 24) m_nearest = std::make_unique<const CNearestColour>(m_palette, m_picture.GetNumColors());
}

// Valid for palette pictures only: the constructor leaves m_nearest null at 24 bits, so callers
// test the depth first.
uint8_t CPixelWriter::NearestIndex(RGBQUAD colour) const {
    return m_nearest->Find(colour.rgbRed, colour.rgbGreen, colour.rgbBlue);
}

// The caller keeps x + count within the row. At 24 bits this is a memcpy, so bgr must not overlap
// the target pixels.
void CPixelWriter::WriteBgr(uint32_t x, uint32_t y, uint32_t count, const uint8_t* bgr) {
    if (m_bpp == 24) {
        std::memcpy(RowBgr(y) + size_t{x} * 3, bgr, size_t{count} * 3);
        return;
    }
    for (uint32_t i = 0; i < count; ++i, bgr += 3) Set(x + i, y, RGBQUAD{bgr[0], bgr[1], bgr[2], 0});
}

void CPixelWriter::Fill(uint32_t x, uint32_t y, uint32_t count, RGBQUAD colour) {
    if (m_bpp == 24) {
        uint8_t* p = RowBgr(y) + size_t{x} * 3;
        for (uint32_t i = 0; i < count; ++i, p += 3) {
            p[0] = colour.rgbBlue;
            p[1] = colour.rgbGreen;
            p[2] = colour.rgbRed;
        }
        return;
    }
    // One colour means one palette search for the whole run.
    const uint8_t index = NearestIndex(colour);
    for (uint32_t i = 0; i < count; ++i) m_picture.SetPixelIndex(x + i, y, index);
}

// Right and top are exclusive. Clipping happens in 64 bits before any cast, so a rectangle may
// hang over the picture: from -5 to 10 on a width of 8 fills columns 0 to 7.
void CPixelWriter::FillRect(int64_t left, int64_t bottom, int64_t right, int64_t top, RGBQUAD colour) {
    left = std::max<int64_t>(left, 0);
    bottom = std::max<int64_t>(bottom, 0);
    right = std::min<int64_t>(right, Width());
    top = std::min<int64_t>(top, Height());
    // Without this an empty span would turn negative and wrap to a huge unsigned count.
    if (left >= right) return;
    for (int64_t y = bottom; y < top; ++y)
        Fill(static_cast<uint32_t>(left), static_cast<uint32_t>(y), static_cast<uint32_t>(right - left), colour);
}

// ---- canvases

CEffectResult CheckSource(const CPicture& source) {
    return source.IsValid() ? CEffectResult::Done() : CEffectResult::Failed("There is no picture to work on");
}

CEffectResult MakeNewCanvas(const CPicture& source, int64_t width, int64_t height, std::unique_ptr<CPicture>& canvas) {
    const std::string size = std::to_string(width) + " x " + std::to_string(height);
    // Must come before the size test, whose casts would turn a negative side into a huge unsigned
    // number.
    if (width <= 0 || height <= 0) return CEffectResult::Failed("The result would have no pixels (" + size + ")");
    if (width > kMaxDimension || height > kMaxDimension ||
        static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > MaxPixels())
        return CEffectResult::Failed("The result would be too large (" + size + ")");
    auto picture = std::make_unique<CPicture>();
    if (!picture->Create(static_cast<uint32_t>(width), static_cast<uint32_t>(height), 24, source.GetType()))
        return CEffectResult::Failed(picture->GetLastError());
    // The caller's canvas is replaced only once creation has succeeded; on failure it keeps what
    // it held.
    canvas = std::move(picture);
    return CEffectResult::Done();
}

std::unique_ptr<CPicture> MakeCopyCanvas(const CPicture& source, KCanvasPixels pixels) {
    // Below 8 bits a byte holds several pixels, and the bits after a row's last one are never
    // written: such canvases start cleared.
    const KFill fill =
        pixels == KCanvasPixels::Overwritten && source.GetBpp() >= 8 ? KFill::Overwritten : KFill::Zeroed;
    return std::make_unique<CPicture>(source, pixels == KCanvasPixels::Copied, true, true, fill);
}

// ---- pictures read from files

namespace {

// The path itself when it exists, else an entry of its folder whose name differs only in letter case.
std::optional<std::string> FindIgnoringCase(const std::string& path) {
    namespace fs = std::filesystem;
    // Errors land in ec instead of being thrown, so a folder that cannot be opened simply ends the
    // search with no result.
    std::error_code ec;
    const fs::path wanted(path);
    if (fs::exists(wanted, ec)) return path;
    const fs::path folder = wanted.has_parent_path() ? wanted.parent_path() : fs::path(".");
    const std::string name = wanted.filename().string();
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        // Only the last part of the path is matched loosely; the folder must be spelt as on disk.
        // If several entries match, the first one the directory lists wins.
        if (SameNameIgnoringCase(it->path().filename().string(), name)) {
            return wanted.has_parent_path() ? (folder / it->path().filename()).string()
                                            : it->path().filename().string();
        }
    }
    return std::nullopt;
}

}  // namespace

// Tries each name, then its .png form: "gradent a.jpg" leads to "gradent a.jpg", "gradent a.png",
// "gradient a.jpg" and "gradient a.png", in that order. When nothing is found the path comes back
// unchanged, and loading it reports the failure.
std::string FindPictureFile(const std::string& path) {
    if (path.empty()) return path;
    std::filesystem::path current(path);
    // The collections' gradient masks were once misspelt; profiles keep the old names.
    constexpr std::string_view kOldGradient = "gradent ";
    const std::string name = current.filename().string();
    if (name.starts_with(kOldGradient)) current.replace_filename("gradient " + name.substr(kOldGradient.size()));
    for (const std::filesystem::path& candidate : {std::filesystem::path(path), current}) {
        if (std::optional<std::string> found = FindIgnoringCase(candidate.string())) return *found;
        // The collections' frames were JPEG once and are lossless now; profiles keep the old names.
        std::filesystem::path lossless(candidate);
        const std::string extension = lossless.extension().string();
        if (SameNameIgnoringCase(extension, ".jpg") || SameNameIgnoringCase(extension, ".jpeg")) {
            lossless.replace_extension(".png");
            if (std::optional<std::string> found = FindIgnoringCase(lossless.string())) return *found;
        }
    }
    return path;
}

CEffectResult ReadEffectPicture(const std::string& path, CPicture& picture, int typeHint) {
    if (path.empty()) return CEffectResult::Failed("No picture file was given");
    if (!LoadPicture(picture, FindPictureFile(path), typeHint) || !picture.IsValid()) {
        // Copied before Destroy, so the message does not depend on what that leaves behind.
        const std::string reason = picture.GetLastError();
        picture.Destroy();
        return CEffectResult::Failed("Cannot read the picture file " + path + (reason.empty() ? "" : ": " + reason));
    }
    return CEffectResult::Done();
}

void ReadTiledBgrRow(const CPixelReader& tile, long x, long y, uint32_t count, uint8_t* bgr) {
    const uint32_t tileY = CPixelReader::Wrap(y, tile.Height());
    uint32_t tileX = CPixelReader::Wrap(x, tile.Width());
    while (count > 0) {
        // Each run stops at the tile's right edge and the next starts at column 0. From column 50
        // of a tile 100 wide, 120 pixels are read as 50 and then 70.
        const uint32_t run = std::min(count, tile.Width() - tileX);
        tile.ReadBgr(tileX, tileY, run, bgr);
        bgr += size_t{run} * 3;
        count -= run;
        tileX = 0;
    }
}

CEffectResult CEffectBackground::Prepare(COLORREF colour, bool usePicture, const std::string& path) {
    Release();
    m_colour = RGBtoRGBQUAD(colour);
    if (!usePicture) return CEffectResult::Done();
    CEffectResult read = ReadEffectPicture(path, m_picture);
    // The tile is set only after a successful read, and its presence is what selects tiling over
    // the plain colour in FillRun and ReadBgr.
    if (read.Ok()) m_tile = std::make_unique<CPixelReader>(m_picture);
    return read;
}

void CEffectBackground::Fill(CPixelWriter& canvas) const {
    for (uint32_t y = 0; y < canvas.Height(); ++y) FillRun(canvas, 0, y, canvas.Width());
}

// The tile is addressed by canvas coordinates, so runs filled separately join into one continuous
// pattern.
void CEffectBackground::FillRun(CPixelWriter& canvas, uint32_t x, uint32_t y, uint32_t count) const {
    if (!m_tile) {
        canvas.Fill(x, y, count, m_colour);
    } else if (canvas.IsDirect()) {
        ReadTiledBgrRow(*m_tile, x, y, count, canvas.RowBgr(y) + size_t{x} * 3);
    } else {
        // Palette rows cannot take raw colour bytes, so the tiled run is built here and WriteBgr
        // maps it to palette entries.
        std::vector<uint8_t> tiled(size_t{count} * 3);
        ReadTiledBgrRow(*m_tile, x, y, count, tiled.data());
        canvas.WriteBgr(x, y, count, tiled.data());
    }
}

void CEffectBackground::ReadBgr(uint32_t x, uint32_t y, uint32_t count, uint8_t* bgr) const {
    if (m_tile) {
        ReadTiledBgrRow(*m_tile, x, y, count, bgr);
        return;
    }
    for (uint32_t i = 0; i < count; ++i, bgr += 3) {
        bgr[0] = m_colour.rgbBlue;
        bgr[1] = m_colour.rgbGreen;
        bgr[2] = m_colour.rgbRed;
    }
}

void CEffectBackground::Release() {
    // The reader goes first because it points into the picture's pixels and palette. The colour
    // survives, so later fills would use it; tiled filling must therefore be finished before this
    // call.
    m_tile.reset();
    m_picture.Destroy();
}
