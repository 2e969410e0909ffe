#pragma once
// Printing a picture on one page, with or without asking for the printer first, its preview, and the
// one printer whose setup Print Setup, Print and the preview share. A picture prints at its physical
// size when that fits the page; otherwise, and whenever fitting is asked for, it is scaled to fill
// the page with its proportions kept.
#include <QRect>
#include <QString>

class CPicture;
class QPaintDevice;
class QWidget;

// Where the picture lands on a page of that many device pixels (the printable area) at those
// resolutions. At physical size (a picture without a stored resolution counts as 96 dots per inch)
// it sits in the top-left corner; fitted, it is centred.
QRect PrintPlacement(const CPicture& picture, QSize page, int printerXppi, int printerYppi, bool fitToPage);
// "Printed size: 21.0 x 14.0 cm (8.27 x 5.51 in)", with ", fitted to the page" when it was scaled.
QString PrintedSizeText(const CPicture& picture, QSize page, int printerXppi, int printerYppi, bool fitToPage);
// The picture on a printer's one page (or any paint device), its alpha laid over white; false when
// printing could not start.
bool PrintPicture(const CPicture& picture, QPaintDevice& page, bool fitToPage);
// Print: the printer dialog first when asked (with the choice to fit the page), then the page; a
// failure is shown. fitToPage comes back as the user left it.
void RunPrint(const CPicture& picture, QWidget* parent, bool askPrinter, bool& fitToPage);
// The preview says the printed size and offers the same choice.
void RunPrintPreview(const CPicture& picture, QWidget* parent, bool& fitToPage);
// Print Setup: the page setup of the program's printer.
void RunPrintSetup(QWidget* parent);
