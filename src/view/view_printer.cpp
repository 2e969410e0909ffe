/*
 * Scales a picture onto one page and paints it there, for the printer and the preview alike. Both
 * paint through PrintPicture, which takes its rectangle from PrintPlacement; PrintedSizeText asks
 * the same function, so the stated size matches the painted one. Print, preview and page setup
 * work on one shared QPrinter, so settings made in one carry over to the next. The choice to fit
 * the page belongs to the caller and is changed through a reference.
 */
#include "view/view_printer.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <memory>

#include "kit/picture.h"
#include "platform/message_box.h"
#include "view/picture_image.h"

namespace {

constexpr long kDefaultPictureDpi = 96;
constexpr double kCentimetresPerInch = 2.54;
constexpr const char* kPrintFailedText = "The picture could not be printed.";
constexpr const char* kFitToPageText = "&Fit to page";

// The program's printer, made on first use and freed with the application object.
QPrinter* g_printer = nullptr;

QPrinter& ProgramPrinter() {
    if (!g_printer) {
        g_printer = new QPrinter(QPrinter::HighResolution);
        // Qt runs this while the application object is being destroyed, so the printer does not
        // outlive it. The pointer returns to null so that a later call would make a new printer
        // instead of using the deleted one.
        qAddPostRoutine([] {
            delete g_printer;
            g_printer = nullptr;
        });
    }
    return *g_printer;
}

// One side of the picture on paper: size x printer pixels per inch / picture dots per inch.
double PhysicalLength(uint32_t size, int printerPpi, long pictureDpi) {
    // A resolution of 0 or less falls back to the default, which also keeps the divisor positive:
    // 800 pixels without a resolution at 600 printer pixels per inch give 800 x 600 / 96 = 5000.
    const double dpi = pictureDpi > 0 ? double(pictureDpi) : double(kDefaultPictureDpi);
    return double(size) * double(std::max(printerPpi, 0)) / dpi;
}

QSize PageOf(const QPaintDevice& page) { return QSize(page.width(), page.height()); }

}  // namespace

QRect PrintPlacement(const CPicture& picture, QSize page, int printerXppi, int printerYppi, bool fitToPage) {
    const double w = PhysicalLength(picture.GetWidth(), printerXppi, picture.GetXDPI());
    const double h = PhysicalLength(picture.GetHeight(), printerYppi, picture.GetYDPI());
    const bool fits = w <= page.width() && h <= page.height();
    if (!fitToPage && fits) {
        // Even the smallest picture prints as at least one printer pixel.
        return QRect(0, 0, std::max(1, int(std::lround(w))), std::max(1, int(std::lround(h))));
    }
    // The smaller ratio keeps the whole picture on the page; it may exceed 1, so fitting also
    // enlarges. A 5000 x 2500 picture on a 4000 x 6000 page gets min(0.8, 2.4) = 0.8, becomes 4000
    // x 2000 and lands at (0, 2000). Sides below 1 count as 1 to avoid dividing by zero.
    const double scale = std::min(page.width() / std::max(w, 1.0), page.height() / std::max(h, 1.0));
    // A very thin picture could round to 0, hence the lower bound. The upper bound is at least 1
    // because std::clamp needs its bounds in order even for a page without size.
    const int fittedW = std::clamp(int(std::lround(w * scale)), 1, std::max(page.width(), 1));
    const int fittedH = std::clamp(int(std::lround(h * scale)), 1, std::max(page.height(), 1));
    return QRect((page.width() - fittedW) / 2, (page.height() - fittedH) / 2, fittedW, fittedH);
}

QString PrintedSizeText(const CPicture& picture, QSize page, int printerXppi, int printerYppi, bool fitToPage) {
    const QRect placed = PrintPlacement(picture, page, printerXppi, printerYppi, fitToPage);
    const double inchesW = placed.width() / double(std::max(printerXppi, 1));
    const double inchesH = placed.height() / double(std::max(printerYppi, 1));
    const double w = PhysicalLength(picture.GetWidth(), printerXppi, picture.GetXDPI());
    // Scaling is told from the width alone: if fitting leaves the rounded physical width
    // unchanged, the suffix is left out.
    const bool scaled = placed.width() != std::max(1, int(std::lround(w)));
    return QStringLiteral("Printed size: %1 x %2 cm (%3 x %4 in)%5")
        .arg(inchesW * kCentimetresPerInch, 0, 'f', 1)
        .arg(inchesH * kCentimetresPerInch, 0, 'f', 1)
        .arg(inchesW, 0, 'f', 2)
        .arg(inchesH, 0, 'f', 2)
        .arg(scaled ? QStringLiteral(", fitted to the page") : QString());
}

bool PrintPicture(const CPicture& picture, QPaintDevice& page, bool fitToPage) {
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
    // A picture that gives no image, or a device that refuses to start, ends here before anything
    // is painted.
    if (image.isNull() || !painter.begin(&page)) return false;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(PrintPlacement(picture, PageOf(page), page.logicalDpiX(), page.logicalDpiY(), fitToPage), image);
    return painter.end();
}

void RunPrint(const CPicture& picture, QWidget* parent, bool askPrinter, bool& fitToPage) {
    QPrinter& printer = ProgramPrinter();
    if (askPrinter) {
        QPrintDialog dialog(&printer, parent);
        dialog.setMinMax(1, 1);
        // The choice sits on a page of its own in the dialog's options.
        auto* options = new QWidget;
        options->setWindowTitle(QStringLiteral("Picture"));
        auto* fit = new QCheckBox(QLatin1String(kFitToPageText), options);
        fit->setObjectName(QStringLiteral("fitToPage"));
        fit->setChecked(fitToPage);
        (new QVBoxLayout(options))->addWidget(fit);
        dialog.setOptionTabs({options});
        // Cancel leaves before the checkbox is read, so nothing prints and the earlier choice
        // stays.
        if (dialog.exec() != QDialog::Accepted) return;
        fitToPage = fit->isChecked();
    }
    if (!PrintPicture(picture, printer, fitToPage)) ShowMessageBox(parent, kPrintFailedText);
}

void RunPrintPreview(const CPicture& picture, QWidget* parent, bool& fitToPage) {
    QPrintPreviewDialog preview(&ProgramPrinter(), parent);
    auto* size = new QLabel(&preview);
    size->setObjectName(QStringLiteral("printedSize"));
    // Runs whenever the preview wants its page drawn, so page and label both follow the current
    // choice. The captured references stay valid because the preview is destroyed before this
    // function returns.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, [&](QPrinter* printer) {
        PrintPicture(picture, *printer, fitToPage);
        size->setText(
            PrintedSizeText(picture, PageOf(*printer), printer->logicalDpiX(), printer->logicalDpiY(), fitToPage));
    });
    // The toolbar is looked up among the dialog's children; if there is none, the preview still
    // opens, just without the choice.
    if (auto* toolBar = preview.findChild<QToolBar*>()) {
        toolBar->addSeparator();
        QAction* fit = toolBar->addAction(QLatin1String(kFitToPageText));
        fit->setObjectName(QStringLiteral("fitToPage"));
        fit->setCheckable(true);
        fit->setChecked(fitToPage);
        QObject::connect(fit, &QAction::toggled, &preview, [&fitToPage, &preview](bool checked) {
            // Stored at once, so closing the preview does not undo it. The update below then
            // requests painting again, which also refreshes the size label.
            fitToPage = checked;
            if (auto* widget = preview.findChild<QPrintPreviewWidget*>()) widget->updatePreview();
        });
    }
    // Below the page, where a narrow window's toolbar cannot fold it away.
    if (QLayout* layout = preview.layout()) layout->addWidget(size);
    preview.exec();
}

void RunPrintSetup(QWidget* parent) {
    QPageSetupDialog dialog(&ProgramPrinter(), parent);
    dialog.exec();
}
