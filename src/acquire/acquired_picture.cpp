/*
 * Turns a Qt image into a bottom-up 24-bit kit picture and puts pictures into new documents. The
 * paste, capture and scan commands end in OpenAcquiredPicture, which takes over the picture.
 */
#include "acquire/acquired_picture.h"

#include "document/app_state.h"
#include "document/document.h"
#include "document/document_host.h"
#include "document/text_format.h"

std::unique_ptr<CPicture> ImageToPicture(const QImage& image) {
    if (image.isNull()) return nullptr;
    // One known layout for the loops below: 32-bit pixels with colours not premultiplied by alpha.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    const uint32_t width = uint32_t(argb.width()), height = uint32_t(argb.height());
    auto picture = std::make_unique<CPicture>(width, height, 24);
    if (!picture->IsValid()) return nullptr;
    // Formats with an alpha channel often carry it fully opaque; only real transparency makes a plane.
    bool transparent = false;
    for (int row = 0; row < argb.height() && !transparent && image.hasAlphaChannel(); ++row) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(row));
        for (int x = 0; x < argb.width() && !transparent; ++x) transparent = qAlpha(line[x]) != 255;
    }
    // If the alpha plane cannot be created, the picture is still delivered, without transparency.
    const bool alpha = transparent && picture->AlphaCreate();
    for (uint32_t row = 0; row < height; ++row) {
        // The kit counts rows from the bottom.
        const uint32_t y = height - 1 - row;
        // In an image three rows high, source row 0 fills kit row 2 and source row 2 fills kit row
        // 0.
        const auto* source = reinterpret_cast<const QRgb*>(argb.constScanLine(int(row)));
        uint8_t* bgr = picture->GetBits(y);
        for (uint32_t x = 0; x < width; ++x, bgr += 3) {
            bgr[0] = uint8_t(qBlue(source[x]));
            bgr[1] = uint8_t(qGreen(source[x]));
            bgr[2] = uint8_t(qRed(source[x]));
            if (alpha) picture->AlphaSet(long(x), long(y), uint8_t(qAlpha(source[x])));
        }
    }
    return picture;
}

bool OpenAcquiredPicture(CAppState& app, CDocumentHost& host, std::unique_ptr<CPicture> picture,
                         const char* titleFormat) {
    CPictureDocument* doc = host.NewDocument();
    // Returning before UseImageNumber keeps the counter unchanged when no document was made, so
    // the titles show no gap.
    if (!doc) return false;
    doc->SetPicture(std::move(picture));
    doc->SetTitle(FormatText(titleFormat, app.UseImageNumber()));
    doc->UpdateAllViews(HINT_REFIT);
    doc->UpdateStatusPanes();
    return true;
}
