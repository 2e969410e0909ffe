#pragma once
// The font dialog with effects: face, style, size, underline, strike-out and the text's colour. It
// reads and writes the program's logical-font record.
#include <QColor>
#include <QFontDialog>

#include "document/font_record.h"
#include "kit/kit_types.h"

class QPushButton;

class CFontDialog : public QFontDialog {
    Q_OBJECT
public:
    CFontDialog(const CFontRecord& font, COLORREF colour, QWidget* parent = nullptr);

    CFontRecord FontRecord() const;
    COLORREF Colour() const;
    void SetColour(const QColor& colour);

private:
    void ChooseColour();

    QColor m_colour;
    QPushButton* m_colour_button = nullptr;
};

// The record's font as Qt shows it, and back; heights in pixels of the dialog's screen.
QFont FontOfRecord(const CFontRecord& record);
CFontRecord RecordOfFont(const QFont& font, double dotsPerInch);

// Runs the dialog; on OK font and colour take its values and the result is true.
bool RunFontDialog(QWidget* parent, CFontRecord& font, COLORREF& colour);
