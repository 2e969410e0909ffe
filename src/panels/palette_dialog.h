#pragma once
// CPaletteDialog: the editor of a palette picture's colour table. A grid of colour cells (or of
// alpha levels as greys), the index and components of the cell under the pointer, double-click to
// change a cell, palette files to load and save, and how OK applies the palette.
#include <QDialog>
#include <QRect>
#include <vector>

#include "kit/kit_types.h"
#include "kit/palette_file.h"

class QCheckBox;
class QLabel;
class QRadioButton;

// Where the cells lie in the dialog's client area, in pixels.
struct CPaletteGeometry {
    int m_cell_gap = 1;
    int m_cell_height = 11;
    int m_cell_width = 11;
    int m_origin_y = 14;
    int m_origin_x = 14;
    int m_columns = 16;
    int m_rows = 16;

    QRect CellRect(int index) const;
    // The cell at a client position, or -1. The gap right of and below a cell belongs to the cell.
    int HitTest(QPoint position, int count) const;
    // The etched frame around the grid.
    QRect FrameRect() const;
};

class CPaletteDialog : public QDialog {
    Q_OBJECT
public:
    // palette: the picture's colours, 1 to 256 entries.
    CPaletteDialog(std::vector<RGBQUAD> palette, QWidget* parent = nullptr);

    const std::vector<RGBQUAD>& Palette() const { return m_palette; }
    bool Changed() const { return m_changed != 0; }
    PaletteLoadMode LoadMode() const { return static_cast<PaletteLoadMode>(m_load_mode); }
    int Selected() const { return m_selected; }
    const CPaletteGeometry& Geometry() const { return m_geometry; }
    QString InformationText() const;

    static constexpr const char* kInitialInformation = " I = 0, RGBA = (0,0,0,0)";

public slots:
    void accept() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void EditCell(int index);
    // The information line names the cell and its values as they are now.
    void ShowInformation(int index);
    void OnLoad();
    void OnSave();
    // Shows the file dialog; an empty name when the user cancelled.
    QString ChoosePaletteFile(bool forSaving);

    CPaletteGeometry m_geometry;
    std::vector<RGBQUAD> m_palette;
    int m_selected = -1;
    // The cell the information line names, -1 before the pointer met one.
    int m_information_index = -1;
    int m_load_mode = static_cast<int>(PaletteLoadMode::MaintainIndexes);
    int m_changed = 0;
    QRadioButton* m_maintain_indexes;
    QRadioButton* m_nearest_colour;
    QRadioButton* m_error_diffusion;
    QCheckBox* m_edit_alpha;
    QLabel* m_information;
};
