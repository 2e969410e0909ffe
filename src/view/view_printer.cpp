#include "view/view_printer.h"

#include <QCoreApplication>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <algorithm>
#include <climits>
#include <memory>

#include "kit/picture.h"
#include "platform/message_box.h"
#include "view/picture_image.h"

namespace {

constexpr int kPrintOffset = 100;
constexpr long kDefaultPictureDpi = 96;
constexpr const char* kPrintFailedText = "The picture could not be printed.";

// The program's printer, made on first use and freed with the application object.
QPrinter* g_printer = nullptr;

QPrinter& ProgramPrinter() {
    if (!g_printer) {
        g_printer = new QPrinter(QPrinter::HighResolution);
        qAddPostRoutine([] {
            delete g_printer;
            g_printer = nullptr;
        });
    }
    return *g_printer;
}

// One side of the picture on paper: size x printer pixels per inch / picture dots per inch.
int PrintedLength(uint32_t size, int printerPpi, long pictureDpi) {
    const uint64_t dpi = pictureDpi > 0 ? uint64_t(pictureDpi) : uint64_t(kDefaultPictureDpi);
    const uint64_t length = uint64_t(size) * uint64_t(std::max(printerPpi, 0)) / dpi;
    return int(std::min<uint64_t>(length, INT_MAX));
}

}  // namespace

QRect PrintPlacement(const CPicture& picture, int printerXppi, int printerYppi) {
    const int w = PrintedLength(picture.GetWidth(), printerXppi, picture.GetXDPI());
    const int h = PrintedLength(picture.GetHeight(), printerYppi, picture.GetYDPI());
    // A picture smaller than the offset still prints as at least one printer pixel.
    return QRect(kPrintOffset, kPrintOffset, std::max(w - kPrintOffset, 1), std::max(h - kPrintOffset, 1));
}

bool PrintPicture(const CPicture& picture, QPaintDevice& page) {
    // Alpha is laid over white; a picture without alpha needs no copy for that.
    std::unique_ptr<CPicture> stripped;
    if (picture.AlphaIsValid() || picture.AlphaPaletteIsValid()) {
        stripped = std::make_unique<CPicture>(picture);
        stripped->SetBkColor(RGBQUAD{255, 255, 255, 0});
        stripped->AlphaStrip();
    }
    // White also shows through the transparent colour.
    const QImage image = PictureToImage(stripped ? *stripped : picture, Qt::white);
    QPainter painter;
    if (image.isNull() || !painter.begin(&page)) return false;
    painter.drawImage(PrintPlacement(picture, page.logicalDpiX(), page.logicalDpiY()), image);
    return painter.end();
}

void RunPrint(const CPicture& picture, QWidget* parent, bool askPrinter) {
    QPrinter& printer = ProgramPrinter();
    if (askPrinter) {
        QPrintDialog dialog(&printer, parent);
        dialog.setMinMax(1, 1);
        if (dialog.exec() != QDialog::Accepted) return;
    }
    if (!PrintPicture(picture, printer)) ShowMessageBox(parent, kPrintFailedText);
}

void RunPrintPreview(const CPicture& picture, QWidget* parent) {
    QPrintPreviewDialog preview(&ProgramPrinter(), parent);
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested,
                     [&picture](QPrinter* printer) { PrintPicture(picture, *printer); });
    preview.exec();
}

void RunPrintSetup(QWidget* parent) {
    QPageSetupDialog dialog(&ProgramPrinter(), parent);
    dialog.exec();
}
