#pragma once
// Pictures with alpha through the effects, which compute colours only. Where an effect reads a
// pixel that is not opaque, it reads that pixel laid over the effect's background (white for effects
// without one), so that transparent areas never turn into black. In the result a pixel keeps the
// picture's alpha where the effect added nothing over it and is opaque where the effect painted.
// A kept pixel that is partly transparent also keeps its own colour (laid over the background and
// still translucent, it would show the background twice); a fully transparent one shows the
// background's colour, unseen until the alpha is dropped. Pictures without alpha pass untouched.
#include <cstdint>
#include <functional>
#include <vector>

#include "effects/effect.h"

// The background of effects that have none.
constexpr RGBQUAD kPlainBackground{255, 255, 255, 0};

// True when the picture has alpha per pixel: a plane, or palette entries whose alpha is in use.
// A transparent palette index or colour key does not count.
bool HasAlpha(const CPicture& picture);

// Row y's alpha, one byte per pixel: the plane's, scaled by the palette entry's where palette alpha
// is in use; 255 for pictures without alpha.
void ReadAlphaRow(const CPicture& picture, uint32_t y, uint8_t* alpha);

// A picture changed in place by an effect. Construction lays the picture's translucent pixels over
// the background (the palette's alpha, if in use, moves into a plane first); the effect then says
// where it painted; Finish gives the kept translucent pixels their own colours back. Without alpha
// every call does nothing.
class CKeptAlpha {
public:
    CKeptAlpha(CPicture& picture, const CEffectBackground& background);
    explicit CKeptAlpha(CPicture& picture, RGBQUAD background = kPlainBackground);
    CKeptAlpha(const CKeptAlpha&) = delete;
    CKeptAlpha& operator=(const CKeptAlpha&) = delete;

    bool Active() const { return m_alpha != nullptr; }
    // The alpha row that Painted and Kept write, for loops over rows; null without alpha.
    uint8_t* AlphaRow(uint32_t y) { return m_alpha ? m_alpha + size_t{y} * m_width : nullptr; }
    // The effect painted pixel (x, y), or count pixels of row y from x, or the whole picture.
    void Painted(uint32_t x, uint32_t y) {
        if (m_alpha) m_alpha[size_t{y} * m_width + x] = 255;
    }
    void Painted(uint32_t x, uint32_t y, uint32_t count);
    void PaintedAll();
    // The effect put the picture's pixel (x, y) back as it read it.
    void Kept(uint32_t x, uint32_t y) {
        if (m_alpha) m_alpha[size_t{y} * m_width + x] = m_original_alpha[size_t{y} * m_width + x];
    }
    // Pixels still translucent were not painted: they get their colours back.
    void Finish();

private:
    void LayOver(const std::function<RGBQUAD(uint32_t, uint32_t)>& background);

    bool Translucent(size_t i) const { return m_original_alpha[i] != 0 && m_original_alpha[i] != 255; }

    CPicture& m_picture;
    uint8_t* m_alpha = nullptr;
    uint32_t m_width = 0;
    std::vector<uint8_t> m_original_alpha;
    // The partly transparent pixels' own colours in row order: blue, green, red, or palette indexes.
    std::vector<uint8_t> m_translucent;
};

// A copy of the source whose translucent pixels are laid over the colour, without alpha: for effects
// whose every pixel is painted.
CPicture LaidOver(const CPicture& source, RGBQUAD colour);

// Writes every source pixel (x, y) to canvas pixel (x + left, y + bottom); the parts that fall
// outside the canvas are dropped. A source with alpha brings it along: the canvas
// gets the source's alpha where the source lands and stays opaque elsewhere, and the source's fully
// transparent pixels leave the canvas's colour, the background, under them.
void PasteSource(CPicture& canvas, const CPicture& source, int64_t left, int64_t bottom);
