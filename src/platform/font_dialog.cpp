/*
 * Converts between the logical-font record and QFont, and adds a colour row to Qt's font dialog.
 * The constructor loads the record into the dialog and the colour into a swatch button; a click on
 * the button replaces the colour through SetColour. RunFontDialog reads both back only after OK,
 * so a cancelled dialog leaves the caller's values alone.
 */
#include "platform/font_dialog.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <cmath>

namespace {

constexpr const char* kColourLabel = "Color:";
constexpr double kPointsPerInch = 72.0;
constexpr int kSwatchWidth = 32, kSwatchHeight = 12;

QColor ColourOf(COLORREF colour) { return QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour)); }

// The effects group of Qt's own font dialog, which carries the underline and strike-out boxes.
QGroupBox* EffectsGroup(QFontDialog& dialog) {
    // The group is recognised by its content, a check box inside and a layout to extend, since its
    // title depends on the language.
    for (QGroupBox* group : dialog.findChildren<QGroupBox*>())
        if (!group->findChildren<QCheckBox*>().isEmpty() && group->layout()) return group;
    return nullptr;
}

}  // namespace

QFont FontOfRecord(const CFontRecord& record) {
    QFont font;
    if (!record.face.empty()) font.setFamily(QString::fromStdString(record.face));
    // The sign is dropped, so -16 and 16 both give 16 pixels; a height of 0 keeps Qt's default
    // size.
    if (record.height != 0) font.setPixelSize(int(std::labs(record.height)));
    // QFont takes weights from 1 to 1000; a weight of 0 means none was chosen and keeps the
    // default.
    if (record.weight > 0) font.setWeight(QFont::Weight(std::clamp<long>(record.weight, 1, 1000)));
    font.setItalic(record.italic);
    font.setUnderline(record.underline);
    font.setStrikeOut(record.strike_out);
    return font;
}

CFontRecord RecordOfFont(const QFont& font, double dotsPerInch) {
    CFontRecord record;
    record.face = font.family().toStdString();
    // The character height, negative by the logical-font rule.
    const double pixels = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * dotsPerInch / kPointsPerInch;
    // A font set in points reports a pixel size of -1 and is converted: 12 points at 96 dots per
    // inch are 12 * 96 / 72 = 16 pixels, stored as -16.
    record.height = -std::lround(pixels);
    record.weight = font.weight();
    record.italic = font.italic();
    record.underline = font.underline();
    record.strike_out = font.strikeOut();
    return record;
}

CFontDialog::CFontDialog(const CFontRecord& font, COLORREF colour, QWidget* parent) : QFontDialog(parent) {
    // Qt's own dialog, so the colour can join its effects.
    setOption(QFontDialog::DontUseNativeDialog);
    setCurrentFont(FontOfRecord(font));
    m_colour_button = new QPushButton(this);
    m_colour_button->setObjectName(QStringLiteral("fontColour"));
    connect(m_colour_button, &QPushButton::clicked, this, &CFontDialog::ChooseColour);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(kColourLabel, this));
    row->addWidget(m_colour_button);
    row->addStretch(1);
    if (QGroupBox* effects = EffectsGroup(*this)) {
        if (auto* box = qobject_cast<QBoxLayout*>(effects->layout())) box->addLayout(row);
    }
    // Comes after the button is made, because SetColour puts the swatch on it.
    SetColour(ColourOf(colour));
}

CFontRecord CFontDialog::FontRecord() const { return RecordOfFont(currentFont(), logicalDpiY()); }

COLORREF CFontDialog::Colour() const {
    return RGB(uint8_t(m_colour.red()), uint8_t(m_colour.green()), uint8_t(m_colour.blue()));
}

void CFontDialog::SetColour(const QColor& colour) {
    m_colour = colour;
    QPixmap swatch(kSwatchWidth, kSwatchHeight);
    swatch.fill(colour);
    // The outline reaches one pixel past the given width and height, hence the -1 to keep it
    // inside the swatch.
    QPainter(&swatch).drawRect(0, 0, kSwatchWidth - 1, kSwatchHeight - 1);
    m_colour_button->setIcon(swatch);
    m_colour_button->setIconSize(swatch.size());
}

void CFontDialog::ChooseColour() {
    const QColor chosen = QColorDialog::getColor(m_colour, this);
    // A cancelled colour dialog returns an invalid colour, and the current one stays.
    if (chosen.isValid()) SetColour(chosen);
}

bool RunFontDialog(QWidget* parent, CFontRecord& font, COLORREF& colour) {
    CFontDialog dialog(font, colour, parent);
    if (dialog.exec() != QDialog::Accepted) return false;
    font = dialog.FontRecord();
    colour = dialog.Colour();
    return true;
}
