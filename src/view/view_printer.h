#pragma once
// Printing a picture on one page at its physical size, with or without asking for the printer
// first, its preview, and the one printer whose setup Print Setup, Print and the preview share.
#include <QRect>

class CPicture;
class QPaintDevice;
class QWidget;

// Where the picture lands on the page, in the printer's device pixels: its physical size at the
// printer's resolution, with the top-left corner moved in by 100 pixels and the size shrunk by
// as much. A picture without a stored resolution counts as 96 dots per inch.
QRect PrintPlacement(const CPicture& picture, int printerXppi, int printerYppi);
// The picture on a printer's one page (or any paint device), its alpha laid over white; false when
// printing could not start.
bool PrintPicture(const CPicture& picture, QPaintDevice& page);
// Print: the printer dialog first when asked, then the page; a failure is shown.
void RunPrint(const CPicture& picture, QWidget* parent, bool askPrinter);
void RunPrintPreview(const CPicture& picture, QWidget* parent);
// Print Setup: the page setup of the program's printer.
void RunPrintSetup(QWidget* parent);
