#include "effects/text_frame.h"

#include "effects/transparency.h"

namespace {

// Longest face name a font request carries.
constexpr size_t kMaxFaceLength = 31;

}  // namespace

SPoint TextFramePosition(const STextFrame& frame, const STextExtent& extent, uint32_t pictureWidth,
                         uint32_t pictureHeight) {
    if (frame.position < 0 || frame.position > 8) return SPoint{};
    // The measured width, not an estimate from the font height: a positive (cell) height would
    // otherwise push centred and right-aligned text to the right, partly off the picture.
    const int64_t w = pictureWidth, h = pictureHeight, width = extent.width, height = extent.height;
    const int64_t dh = frame.edgeHorizontal, dv = frame.edgeVertical;
    const int64_t column = frame.position % 3;
    const int64_t x = column == 0 ? dh : column == 1 ? (w - width) / 2 : w - width - dh;
    // y is the box's bottom row and y - height + 1 its top row; dv rows stay clear above or below it,
    // as dh columns do left or right of it.
    const int64_t row = frame.position / 3;
    const int64_t y = row == 0 ? dv + height - 1 : row == 1 ? (h + height) / 2 - 1 : h - 1 - dv;
    return SPoint{static_cast<long>(x), static_cast<long>(y)};
}

CEffectResult DrawTextFrame(CPicture& picture, const STextFrame& frame) {
    if (CEffectResult check = CheckSource(picture); !check.Ok()) return check;
    if (frame.text.empty()) return CEffectResult::Done();
    std::string face = frame.face.substr(0, kMaxFaceLength);
    STextExtent extent;
    std::string error;
    if (!MeasureTextExtent(frame.text, face, frame.height, frame.weight, frame.italic, extent, &error)) {
        face.clear();  // the default font
        if (!MeasureTextExtent(frame.text, face, frame.height, frame.weight, frame.italic, extent, &error))
            return CEffectResult::Failed(error);
    }
    // White text on black, then every touched pixel in the full colour, without blending.
    const long boxWidth = extent.width + extent.height, boxHeight = extent.height;
    if (boxWidth <= 0 || boxHeight <= 0) return CEffectResult::Done();
    CPicture box(static_cast<uint32_t>(boxWidth), static_cast<uint32_t>(boxHeight), 24);
    if (!box.IsValid()) return CEffectResult::Failed(box.GetLastError());
    if (!box.DrawText(0, boxHeight - 1, frame.text, RGB(255, 255, 255), face, frame.height, frame.weight, frame.italic,
                      frame.underline))
        return CEffectResult::Failed(box.GetLastError());

    const SPoint place = TextFramePosition(frame, extent, picture.GetWidth(), picture.GetHeight());
    const RGBQUAD colour = RGBtoRGBQUAD(frame.colour);
    CKeptAlpha kept(picture);
    CPixelWriter to(picture);
    const int64_t pictureHeight = picture.GetHeight();
    for (uint32_t boxRow = 0; boxRow < box.GetHeight(); ++boxRow) {
        // Box rows are stored bottom-up too: the box's bottom row lands on row place.y from the top.
        const int64_t rowFromTop = int64_t{place.y} - boxRow;
        const uint8_t* pixels = box.GetBits(boxRow);
        for (uint32_t bx = 0; bx < box.GetWidth(); ++bx) {
            const int64_t x = int64_t{place.x} + bx, y = pictureHeight - 1 - rowFromTop;
            if (pixels[bx * 3] == 0 || !to.Contains(x, y)) continue;
            to.Set(static_cast<uint32_t>(x), static_cast<uint32_t>(y), colour);
            kept.Painted(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
        }
    }
    kept.Finish();
    return CEffectResult::Done();
}
