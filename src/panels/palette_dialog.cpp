/*
 * Shows a palette as a grid of colour cells, reads out the entry under the mouse, and lets the
 * user edit entries or load and save the whole palette. CPaletteGeometry turns indexes into pixels
 * and back, and painting and mouse handling both go through it, so a click lands on the cell that
 * was drawn. Edits, loads and saves work on m_palette, the dialog's own copy, and m_changed
 * records that an edit or a load took place. The load options play no part in OnLoad; accept
 * stores the choice in m_load_mode.
 */
#include "panels/palette_dialog.h"

#include <qdrawutil.h>
#include <QCheckBox>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/image_button.h"
#include "platform/message_box.h"

namespace {

constexpr const char* kTitle = "Palette";
// The markers stand for index, red, green, blue and alpha, in the order ShowInformation passes
// them. The constructor measures the same format to size the line.
constexpr const char* kInformationFormat = " I : %1, RGBA : %2, %3, %4, %5";
constexpr const char* kOpenTitle = "Open file";
constexpr const char* kSaveTitle = "Save file";
constexpr const char* kPaletteFilter = "*.pal (*.pal)";
// A bare * also matches names without a dot; only the part in brackets filters.
constexpr const char* kAllFilesFilter = "*.* (*)";
constexpr const char* kPaletteSuffix = "pal";
// The frame keeps a few pixels between itself and the cells.
constexpr int kFrameMargin = 4;

// The alpha component lives in rgbReserved. In alpha view it is shown as a grey level, so 0 is
// black and 255 white.
QColor CellColour(const RGBQUAD& entry, bool alpha) {
    if (alpha) return QColor(entry.rgbReserved, entry.rgbReserved, entry.rgbReserved);
    return QColor(entry.rgbRed, entry.rgbGreen, entry.rgbBlue);
}

}  // namespace

// Cells run left to right, then down: with 16 columns, index 18 is column 2 of row 1.
QRect CPaletteGeometry::CellRect(int index) const {
    const int column = index % m_columns, row = index / m_columns;
    return QRect(m_origin_x + column * (m_cell_width + m_cell_gap), m_origin_y + row * (m_cell_height + m_cell_gap),
                 m_cell_width, m_cell_height);
}

// Returns -1 when no entry lies under the position. The gap after a cell counts as part of that
// cell, because the division is by cell plus gap, so the readout does not drop out between
// neighbours.
int CPaletteGeometry::HitTest(QPoint position, int count) const {
    const int x = position.x() - m_origin_x, y = position.y() - m_origin_y;
    // Must come before the divisions: they round towards zero, so a position just left of or above
    // the grid would otherwise fall in column or row 0.
    if (x < 0 || y < 0) return -1;
    const int column = x / (m_cell_width + m_cell_gap), row = y / (m_cell_height + m_cell_gap);
    // Columns beyond the last would otherwise name a cell of a later row.
    if (column >= m_columns) return -1;
    const int index = row * m_columns + column;
    // Also rejects rows below the grid and the unused places after the last entry.
    return index < count ? index : -1;
}

// The last column and row have no gap after them, so one gap is taken off again. With 16 columns
// of 10 pixels and gaps of 2, the width is 192 + 8 - 2 = 198: 190 for the cells and 4 on either
// side.
QRect CPaletteGeometry::FrameRect() const {
    const int width = m_columns * (m_cell_width + m_cell_gap), height = m_rows * (m_cell_height + m_cell_gap);
    return QRect(m_origin_x - kFrameMargin, m_origin_y - kFrameMargin, width + 2 * kFrameMargin - m_cell_gap,
                 height + 2 * kFrameMargin - m_cell_gap);
}

CPaletteDialog::CPaletteDialog(std::vector<RGBQUAD> palette, QWidget* parent)
    : QDialog(parent), m_palette(std::move(palette)) {
    setWindowTitle(kTitle);
    // Without tracking, move events arrive only while a button is held, and the readout would not
    // follow the pointer.
    setMouseTracking(true);

    auto* ok = new CImageButton(ButtonIcon::Ok, QStringLiteral("OK"), this);
    ok->setDefault(true);
    auto* cancel = new CImageButton(ButtonIcon::Cancel, QStringLiteral("Cancel"), this);
    auto* load = new CImageButton(ButtonIcon::Font, QStringLiteral("Load ..."), this);
    auto* save = new CImageButton(ButtonIcon::Font, QStringLiteral("Save ..."), this);
    connect(ok, &QPushButton::clicked, this, &CPaletteDialog::accept);
    // Goes straight to QDialog, so cancelling leaves m_load_mode as it was.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(load, &QPushButton::clicked, this, &CPaletteDialog::OnLoad);
    connect(save, &QPushButton::clicked, this, &CPaletteDialog::OnSave);

    auto* options = new QGroupBox(QStringLiteral("Load Options"), this);
    m_maintain_indexes = new QRadioButton(QStringLiteral("Maintain indexes"), options);
    m_nearest_colour = new QRadioButton(QStringLiteral("Nearest color matching"), options);
    m_error_diffusion = new QRadioButton(QStringLiteral("Error diffusion dithering"), options);
    m_maintain_indexes->setChecked(true);
    auto* optionsLayout = new QVBoxLayout(options);
    for (QRadioButton* radio : {m_maintain_indexes, m_nearest_colour, m_error_diffusion})
        optionsLayout->addWidget(radio);

    m_edit_alpha = new QCheckBox(QStringLiteral("Edit alpha component"), this);
    // The repaint is enough, as paintEvent and EditCell read the box afresh each time.
    connect(m_edit_alpha, &QCheckBox::toggled, this, [this] { update(); });
    m_information = new QLabel(kInitialInformation, this);

    auto* buttons = new QGridLayout;
    buttons->addWidget(ok, 0, 0);
    buttons->addWidget(cancel, 0, 1);
    buttons->addWidget(load, 1, 0);
    buttons->addWidget(save, 1, 1);
    auto* side = new QVBoxLayout;
    side->addLayout(buttons);
    side->addWidget(options);
    side->addWidget(m_edit_alpha);
    side->addStretch(1);
    side->addWidget(m_information);

    // The grid is painted on the dialog itself, at fixed client pixels; the layout keeps its place free.
    const QRect frame = m_geometry.FrameRect();
    auto* layout = new QHBoxLayout(this);
    // QRect::right() and bottom() name the last pixel inside, hence the + 1 to get a size measured
    // from the client corner.
    layout->addSpacerItem(
        new QSpacerItem(frame.right() + 1, frame.bottom() + 1, QSizePolicy::Fixed, QSizePolicy::Fixed));
    layout->addLayout(side);
    // The dialog keeps to its layout's size and cannot be resized by the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The information line is as wide as its longest text.
    m_information->setMinimumWidth(m_information->fontMetrics().horizontalAdvance(
        QString(kInformationFormat).arg(255).arg(255).arg(255).arg(255).arg(255)));
}

QString CPaletteDialog::InformationText() const { return m_information->text(); }

void CPaletteDialog::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    QPainter painter(this);
    qDrawShadeRect(&painter, m_geometry.FrameRect(), palette(), true);
    const bool alpha = m_edit_alpha->isChecked();
    for (int index = 0; index < static_cast<int>(m_palette.size()); ++index) {
        // The outline is drawn inside the cell: two pixels of the darkest shadow for the selected cell.
        const bool selected = index == m_selected;
        const QRect cell = m_geometry.CellRect(index);
        const int outline = selected ? 2 : 1;
        // The whole cell is filled in the outline colour first, then its inside over it, which
        // leaves a ring 1 or 2 pixels wide.
        painter.fillRect(cell, palette().color(selected ? QPalette::Shadow : QPalette::Dark));
        painter.fillRect(cell.adjusted(outline, outline, -outline, -outline), CellColour(m_palette[index], alpha));
    }
}

void CPaletteDialog::mouseMoveEvent(QMouseEvent* event) {
    const int index = m_geometry.HitTest(event->position().toPoint(), static_cast<int>(m_palette.size()));
    // Off the grid the line keeps the last entry shown.
    if (index >= 0) ShowInformation(index);
}

void CPaletteDialog::ShowInformation(int index) {
    // Remembered so that OnLoad can refresh the line for the same index.
    m_information_index = index;
    const RGBQUAD& entry = m_palette[index];
    m_information->setText(QString(kInformationFormat)
                               .arg(index)
                               .arg(entry.rgbRed)
                               .arg(entry.rgbGreen)
                               .arg(entry.rgbBlue)
                               .arg(entry.rgbReserved));
}

void CPaletteDialog::mouseDoubleClickEvent(QMouseEvent* event) {
    const int index = m_geometry.HitTest(event->position().toPoint(), static_cast<int>(m_palette.size()));
    if (index >= 0) EditCell(index);
}

// Edits either the colour or the alpha of one entry, as the check box says. An alpha of 128 opens
// the colour dialog on the grey 128, 128, 128; picking 200, 10, 10 there stores 200.
void CPaletteDialog::EditCell(int index) {
    const bool alpha = m_edit_alpha->isChecked();
    RGBQUAD& entry = m_palette[index];
    QColorDialog dialog(CellColour(entry, alpha), this);
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    // Cancelling leaves the entry, the selection and m_changed untouched.
    if (dialog.exec() != QDialog::Accepted) return;
    const QColor chosen = dialog.selectedColor();
    if (alpha) {
        // The grey's red component is the new alpha; the colour stays.
        entry.rgbReserved = static_cast<uint8_t>(chosen.red());
    } else {
        entry.rgbRed = static_cast<uint8_t>(chosen.red());
        entry.rgbGreen = static_cast<uint8_t>(chosen.green());
        entry.rgbBlue = static_cast<uint8_t>(chosen.blue());
    }
    // Set on any accepted choice, even when the same colour was picked again.
    m_changed = 1;
    m_selected = index;
    ShowInformation(index);
    update();
}

// Returns an empty string when the user cancels; both callers stop on that. The remembered folder
// is static, so it is shared by later dialogs until the program ends.
QString CPaletteDialog::ChoosePaletteFile(bool forSaving) {
    // Palette files keep a folder of their own, apart from the pictures'.
    static QString lastFolder = QDir::currentPath();
    QFileDialog dialog(this, forSaving ? kSaveTitle : kOpenTitle, lastFolder);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(forSaving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(forSaving ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilters({kPaletteFilter, kAllFilesFilter});
    // Added to a typed name that has no suffix: saving as "sky" gives "sky.pal".
    dialog.setDefaultSuffix(kPaletteSuffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    // Reached only after a file was chosen, so browsing and then cancelling does not move the
    // folder.
    lastFolder = dialog.directory().absolutePath();
    return dialog.selectedFiles().first();
}

void CPaletteDialog::OnLoad() {
    const QString path = ChoosePaletteFile(false);
    if (path.isEmpty()) return;
    const SPaletteReadResult result = LoadPaletteFile(path.toStdString(), m_palette);
    // The message names the file first: the one chosen may not be the one the user meant.
    if (!result.ok) {
        ShowMessageBox(this, QStringLiteral("%1\n\n%2").arg(path, QString::fromStdString(result.error)));
        return;
    }
    // A differing number of colours is only reported; the load still counts as a change.
    if (result.count_mismatch)
        ShowMessageBox(
            this, QStringLiteral("%1\n\n%2")
                      .arg(path, QString::fromStdString(CountMismatchText(result.file_colours, m_palette.size()))));
    m_changed = 1;
    // The entry on display may have a new colour now. A negative index means there is none to
    // refresh.
    if (m_information_index >= 0) ShowInformation(m_information_index);
    update();
}

// Writes the palette as it stands in the dialog, edits not yet confirmed with OK included. Saving
// does not clear m_changed.
void CPaletteDialog::OnSave() {
    const QString path = ChoosePaletteFile(true);
    if (path.isEmpty()) return;
    std::string error;
    if (!SavePaletteFile(path.toStdString(), m_palette, error)) ShowMessageBox(this, QString::fromStdString(error));
}

// The load mode is stored before QDialog::accept ends the dialog, so it is ready when exec
// returns.
void CPaletteDialog::accept() {
    // Tested in order, so the last ticked one wins.
    if (m_maintain_indexes->isChecked()) m_load_mode = static_cast<int>(PaletteLoadMode::MaintainIndexes);
    if (m_nearest_colour->isChecked()) m_load_mode = static_cast<int>(PaletteLoadMode::NearestColour);
    if (m_error_diffusion->isChecked()) m_load_mode = static_cast<int>(PaletteLoadMode::ErrorDiffusion);
    QDialog::accept();
}
