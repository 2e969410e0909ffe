/*
 * Carries alpha through effects that only compute colours. Constructing a CKeptAlpha saves the
 * alpha plane and the partly transparent pixels' colours, then writes blended colours into the
 * picture for the effect to read. The effect marks what it painted by setting the plane to 255,
 * and Finish compares plane and saved alpha to decide which colours go back. LaidOver uses the
 * same blending but skips Finish, while PasteSource merges alpha and colours row by row without
 * it.
 */
#include "effects/transparency.h"

#include <algorithm>

#include "effects/bgr_rows.h"

namespace {

// The kit's own blend (as in stripping the alpha): colour over background by alpha, rounded.
uint8_t Over(uint8_t colour, uint8_t background, uint8_t alpha) {
    // Adding 127 rounds to nearest: colour 200 over 255 at alpha 128 gives (25600 + 32385 + 127) /
    // 255 = 227. Alpha 0 yields exactly the background and 255 exactly the colour.
    return static_cast<uint8_t>((colour * alpha + background * (255 - alpha) + 127) / 255);
}

// A palette whose alpha bytes are all zero counts as having no alpha, not as fully transparent.
bool UsesPaletteAlpha(const CPicture& picture) {
    return picture.GetBpp() <= 8 && picture.AlphaPaletteIsEnabled() && picture.AlphaPaletteIsValid();
}

}  // namespace

bool HasAlpha(const CPicture& picture) { return picture.AlphaIsValid() || UsesPaletteAlpha(picture); }

void ReadAlphaRow(const CPicture& picture, uint32_t y, uint8_t* alpha) {
    const uint32_t width = picture.GetWidth();
    // Starting from 255 without a plane makes the scaling below return the palette entry's alpha
    // unchanged.
    if (const uint8_t* plane = picture.AlphaGetPointer(0, y)) std::copy_n(plane, width, alpha);
    else std::fill_n(alpha, width, uint8_t{255});
    if (!UsesPaletteAlpha(picture)) return;
    for (uint32_t x = 0; x < width; ++x) {
        const uint8_t entry = picture.GetPaletteColor(picture.GetPixelIndex(x, y)).rgbReserved;
        alpha[x] = static_cast<uint8_t>((alpha[x] * entry + 127) / 255);
    }
}

CKeptAlpha::CKeptAlpha(CPicture& picture, const CEffectBackground& background) : m_picture(picture) {
    LayOver([&background](uint32_t x, uint32_t y) { return background.At(x, y); });
}

CKeptAlpha::CKeptAlpha(CPicture& picture, RGBQUAD background) : m_picture(picture) {
    LayOver([background](uint32_t, uint32_t) { return background; });
}

void CKeptAlpha::LayOver(const std::function<RGBQUAD(uint32_t, uint32_t)>& background) {
    if (!HasAlpha(m_picture)) return;
    const uint32_t width = m_picture.GetWidth(), height = m_picture.GetHeight();
    // Painting a pixel opaque needs a plane of its own, also where the palette carried the alpha.
    if (UsesPaletteAlpha(m_picture)) {
        // Plane and palette alpha are combined before the palette's is switched off. Left on, it
        // would count twice: an entry of 128 copied to the plane would read back as 64.
        std::vector<uint8_t> plane(size_t{width} * height);
        for (uint32_t y = 0; y < height; ++y) ReadAlphaRow(m_picture, y, &plane[size_t{y} * width]);
        m_picture.AlphaCreate();
        std::copy(plane.begin(), plane.end(), m_picture.AlphaGetPointer());
        m_picture.AlphaPaletteEnable(false);
    }
    // Borrowed from the picture, so its plane must stay in place until Finish.
    m_alpha = m_picture.AlphaGetPointer();
    m_width = width;
    m_original_alpha.assign(m_alpha, m_alpha + size_t{width} * height);

    CPixelWriter pixels(m_picture);
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* alpha = AlphaRow(y);
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t a = alpha[x];
            if (a == 255) continue;
            RGBQUAD colour = pixels.Get(x, y);
            // This must select the same pixels in the same order as Translucent does in Finish,
            // which finds the saved colours by counting.
            if (a != 0) {
                if (pixels.IsDirect())
                    m_translucent.insert(m_translucent.end(), {colour.rgbBlue, colour.rgbGreen, colour.rgbRed});
                else m_translucent.push_back(m_picture.GetPixelIndex(x, y));
            }
            const RGBQUAD under = background(x, y);
            colour = RGBQUAD{Over(colour.rgbBlue, under.rgbBlue, a), Over(colour.rgbGreen, under.rgbGreen, a),
                             Over(colour.rgbRed, under.rgbRed, a), 0};
            pixels.Set(x, y, colour);
        }
    }
}

void CKeptAlpha::Painted(uint32_t x, uint32_t y, uint32_t count) {
    // The run isn't clipped: x + count past the width would spill into the next row.
    if (m_alpha) std::fill_n(m_alpha + size_t{y} * m_width + x, count, uint8_t{255});
}

void CKeptAlpha::PaintedAll() {
    if (m_alpha) std::fill(m_alpha, m_alpha + m_original_alpha.size(), uint8_t{255});
}

void CKeptAlpha::Finish() {
    if (!m_alpha) return;
    CPixelWriter pixels(m_picture);
    const size_t bytes = pixels.IsDirect() ? 3 : 1;
    const uint8_t* kept = m_translucent.data();
    for (uint32_t y = 0; y < pixels.Height(); ++y)
        for (uint32_t x = 0; x < m_width; ++x) {
            const size_t i = size_t{y} * m_width + x;
            if (!Translucent(i)) continue;
            // A translucent pixel never started at 255, so 255 here means painted.
            if (m_alpha[i] != 255) {
                if (pixels.IsDirect()) pixels.WriteBgr(x, y, 1, kept);
                else m_picture.SetPixelIndex(x, y, *kept);
            }
            // Advances for painted pixels too. With three translucent pixels at 3 bytes each and
            // the second painted, bytes 3 to 5 are skipped and the third still gets 6 to 8.
            kept += bytes;
        }
    m_translucent.clear();
}

CPicture LaidOver(const CPicture& source, RGBQUAD colour) {
    CPicture copy(source, true, false, true);
    // The temporary ends with this statement, before the plane it points into is deleted.
    CKeptAlpha(copy, colour).PaintedAll();
    copy.AlphaDelete();
    copy.AlphaPaletteEnable(false);
    return copy;
}

void PasteSource(CPicture& canvas, const CPicture& source, int64_t left, int64_t bottom) {
    CPixelWriter to(canvas);
    const CPixelReader from(source);
    // With left -3, source width 10 and canvas width 5, columns 3 to 7 are copied to canvas
    // columns 0 to 4.
    const int64_t firstX = std::max<int64_t>(0, -left);
    const int64_t endX = std::min<int64_t>(from.Width(), int64_t{to.Width()} - left);
    if (firstX >= endX) return;
    const auto count = static_cast<uint32_t>(endX - firstX);
    const bool alpha = HasAlpha(source);
    if (alpha) canvas.AlphaCreate();
    std::vector<uint8_t> scratch, row, sourceAlpha(alpha ? from.Width() : 0);
    for (uint32_t y = 0; y < from.Height(); ++y) {
        const int64_t canvasY = y + bottom;
        if (canvasY < 0 || canvasY >= to.Height()) continue;
        const auto toX = static_cast<uint32_t>(firstX + left), toY = static_cast<uint32_t>(canvasY);
        const uint8_t* colours = ReadBgrRow(from, y, scratch) + firstX * 3;
        if (alpha) {
            ReadAlphaRow(source, y, sourceAlpha.data());
            const uint8_t* a = sourceAlpha.data() + firstX;
            std::copy_n(a, count, canvas.AlphaGetPointer(toX, toY));
            row.resize(size_t{count} * 3);
            // The canvas's own colours are the base, replaced wherever source alpha isn't 0.
            // Partly transparent pixels go in unblended, since their alpha was copied along.
            to.ReadBgr(toX, toY, count, row.data());
            for (uint32_t i = 0; i < count; ++i)
                if (a[i] != 0) std::copy_n(colours + size_t{i} * 3, 3, &row[size_t{i} * 3]);
            colours = row.data();
        }
        to.WriteBgr(toX, toY, count, colours);
    }
}
