/*
 * Draws a colour swatch on a button and lets the user replace the colour through a popup. A click
 * opens the popup with the current colour; a named cell, the automatic button and the colour
 * dialog report through the same Chosen signal. The button answers it in Choose, which stores the
 * colour, repaints and then emits ColourChanged. The popup deletes itself when it closes, so each
 * click builds a new one.
 */
#include "platform/colour_button.h"

#include <QColorDialog>
#include <QGridLayout>
#include <QPainter>
#include <QStyleOptionButton>
#include <QVBoxLayout>

namespace {
constexpr const char* kAutomaticText = "Automatic";
constexpr const char* kMoreColoursText = "More Colors...";
constexpr int kGridColumns = 8;
constexpr int kCellSide = 18;
// The swatch's distance from the button's edge.
constexpr int kSwatchInset = 5;

// Reads only the three low bytes, with red lowest: 0x003399 gives red 153, green 51, blue 0, the
// table's Brown.
QColor ToQColor(COLORREF colour) { return QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour)); }

// The top byte comes out 0, so black picked in the dialog is 0x000000 and stays distinct from the
// automatic value 0xFF000000, though both draw black.
COLORREF FromQColor(const QColor& colour) {
    return RGB(static_cast<uint8_t>(colour.red()), static_cast<uint8_t>(colour.green()),
               static_cast<uint8_t>(colour.blue()));
}
}  // namespace

CColorButton::CColorButton(QWidget* parent) : QPushButton(parent) {
    connect(this, &QPushButton::clicked, this, &CColorButton::ShowPopup);
}

// Emits no signal, so code can set the colour without it counting as a user's choice; Choose adds
// the signal.
void CColorButton::SetColour(COLORREF colour) {
    m_colour = colour;
    update();
}

// The returned pointer is good only until the popup closes, since closing also deletes it.
CColourPopup* CColorButton::ShowPopup() {
    auto* popup = new CColourPopup(m_colour, this);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    connect(popup, &CColourPopup::Chosen, this, &CColorButton::Choose);
    // A popup is a window of its own, placed in screen coordinates, so the button's corner must be
    // mapped first.
    popup->move(mapToGlobal(rect().bottomLeft()));
    popup->show();
    return popup;
}

void CColorButton::Choose(COLORREF colour) {
    SetColour(colour);
    emit ColourChanged(colour);
}

void CColorButton::paintEvent(QPaintEvent* event) {
    // The base class paints the button's face first; the swatch would be covered if it were drawn
    // before.
    QPushButton::paintEvent(event);
    QPainter painter(this);
    // With an inset of 5 on each side, a 60 by 25 button leaves a 50 by 15 swatch.
    const QRect swatch = rect().adjusted(kSwatchInset, kSwatchInset, -kSwatchInset, -kSwatchInset);
    painter.setPen(palette().color(QPalette::ButtonText));
    // "Automatic" shows as the black it draws.
    painter.setBrush(ToQColor(m_colour & 0xFFFFFF));
    painter.drawRect(swatch);
}

const std::vector<CColourPopup::SNamedColour>& CColourPopup::NamedColours() {
    // Built once, on the first call, and shared by later popups. The order is the layout: 40
    // entries at 8 to a row fill 5 rows, so inserting one shifts the cells after it.
    static const std::vector<SNamedColour> colours = {
        {"Black", RGB(0, 0, 0)},
        {"Brown", RGB(153, 51, 0)},
        {"Olive Green", RGB(51, 51, 0)},
        {"Dark Green", RGB(0, 51, 0)},
        {"Dark Teal", RGB(0, 51, 102)},
        {"Dark Blue", RGB(0, 0, 128)},
        {"Indigo", RGB(51, 51, 153)},
        {"Gray-80%", RGB(51, 51, 51)},
        {"Dark Red", RGB(128, 0, 0)},
        {"Orange", RGB(255, 102, 0)},
        {"Dark Yellow", RGB(128, 128, 0)},
        {"Green", RGB(0, 128, 0)},
        {"Teal", RGB(0, 128, 128)},
        {"Blue", RGB(0, 0, 255)},
        {"Blue-Gray", RGB(102, 102, 153)},
        {"Gray-50%", RGB(128, 128, 128)},
        {"Red", RGB(255, 0, 0)},
        {"Light Orange", RGB(255, 153, 0)},
        {"Lime", RGB(153, 204, 0)},
        {"Sea Green", RGB(51, 153, 102)},
        {"Aqua", RGB(51, 204, 204)},
        {"Light Blue", RGB(51, 102, 255)},
        {"Violet", RGB(128, 0, 128)},
        {"Gray-40%", RGB(153, 153, 153)},
        {"Pink", RGB(255, 0, 255)},
        {"Gold", RGB(255, 204, 0)},
        {"Yellow", RGB(255, 255, 0)},
        {"Bright Green", RGB(0, 255, 0)},
        {"Turquoise", RGB(0, 255, 255)},
        {"Sky Blue", RGB(0, 204, 255)},
        {"Plum", RGB(153, 51, 102)},
        {"Gray-25%", RGB(192, 192, 192)},
        {"Rose", RGB(255, 153, 204)},
        {"Tan", RGB(255, 204, 153)},
        {"Light Yellow", RGB(255, 255, 153)},
        {"Light Green", RGB(204, 255, 204)},
        {"Light Turquoise", RGB(204, 255, 255)},
        {"Pale Blue", RGB(153, 204, 255)},
        {"Lavender", RGB(204, 153, 255)},
        {"White", RGB(255, 255, 255)},
    };
    return colours;
}

CColourPopup::CColourPopup(COLORREF current, QWidget* parent) : QFrame(parent, Qt::Popup), m_current(current) {
    setFrameShape(QFrame::StyledPanel);
    auto* automatic = new QPushButton(kAutomaticText, this);
    automatic->setObjectName(QStringLiteral("automatic"));
    connect(automatic, &QPushButton::clicked, this, [this] {
        emit Chosen(CColorButton::kAutomaticColour);
        close();
    });
    auto* grid = new QGridLayout;
    grid->setSpacing(2);
    const auto& colours = NamedColours();
    // Division gives the row and the remainder the column: entry 10, Dark Yellow, lands in row 1,
    // column 2, both counted from 0.
    for (size_t i = 0; i < colours.size(); ++i)
        grid->addWidget(MakeColourCell(colours[i]), static_cast<int>(i) / kGridColumns,
                        static_cast<int>(i) % kGridColumns);
    auto* more = new QPushButton(kMoreColoursText, this);
    more->setObjectName(QStringLiteral("more"));
    connect(more, &QPushButton::clicked, this, &CColourPopup::ChooseMore);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(automatic);
    layout->addLayout(grid);
    layout->addWidget(more);
}

QPushButton* CColourPopup::MakeColourCell(const SNamedColour& named) {
    auto* cell = new QPushButton(this);
    cell->setFixedSize(kCellSide, kCellSide);
    cell->setToolTip(named.name);
    cell->setAccessibleName(named.name);
    // QColor::name() writes the colour as #rrggbb, which the style sheet accepts; Brown becomes
    // #993300.
    cell->setStyleSheet(
        QStringLiteral("background-color: %1; border: 1px solid gray;").arg(ToQColor(named.colour).name()));
    // The colour is captured by value, so a later click doesn't depend on the reference parameter.
    connect(cell, &QPushButton::clicked, this, [this, colour = named.colour] {
        emit Chosen(colour);
        close();
    });
    return cell;
}

void CColourPopup::ChooseMore() {
    // The popup gives way to the dialog; the dialog belongs to the button, which outlives both.
    QWidget* owner = parentWidget();
    // Hiding, unlike closing, does not delete the popup, which must still exist after the dialog
    // to emit Chosen.
    hide();
    // An automatic colour starts the dialog at black, as 0xFF000000 & 0xFFFFFF is 0.
    QColorDialog dialog(ToQColor(m_current & 0xFFFFFF), owner);
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    if (dialog.exec() == QDialog::Accepted) emit Chosen(FromQColor(dialog.selectedColor()));
    // Reached after cancelling too, where no Chosen was emitted; this is what finally deletes the
    // hidden popup.
    close();
}
