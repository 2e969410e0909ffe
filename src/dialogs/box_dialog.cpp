/*
 * Builds the dialog for the indented box tool, with the four edge distances in a titled group and
 * the size, colour and opacity of the bars below it. All fields are requested by parameter name
 * first, and only then laid out.
 */
#include "dialogs/box_dialog.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include "catalogue/command_list.h"
#include "platform/colour_button.h"
#include "platform/spin_edit.h"

namespace {
constexpr const char* kCaption = "Box";
constexpr const char* kGroupText = "Borders, use -1 for no border";
constexpr const char* kTopText = "Top";
constexpr const char* kBottomText = "Bottom";
constexpr const char* kLeftText = "Left";
constexpr const char* kRightText = "Right";
constexpr const char* kSizeText = "Border Size";
constexpr const char* kColourText = "Border Colour";
constexpr const char* kOpacityText = "Border Opacity";
constexpr const char* kBorderButtonText = "Border";
}  // namespace

CBoxDialog::CBoxDialog(CPictureDocument& doc, QWidget* parent) : CEffectDialog(doc, ID_INDENTED_BOX, parent) {
    setWindowTitle(kCaption);
    CSpinEdit* top = NumberField("top");
    CSpinEdit* bottom = NumberField("bottom");
    CSpinEdit* left = NumberField("left");
    CSpinEdit* right = NumberField("right");
    CSpinEdit* size = NumberField("size");
    CColorButton* colour = ColourField("colour", kBorderButtonText);
    CSpinEdit* opacity = NumberField("opacity");

    auto* group = new QGroupBox(kGroupText, this);
    // Passing the group as parent installs this grid as the group's own layout, so it needs no
    // separate call to place it.
    auto* distances = new QGridLayout(group);
    AddRow(distances, FieldLabel(kTopText, top), top);
    AddRow(distances, FieldLabel(kBottomText, bottom), bottom);
    AddRow(distances, FieldLabel(kLeftText, left), left);
    AddRow(distances, FieldLabel(kRightText, right), right);
    // The two grids do not share column widths, so each sets its own minimum for the label column:
    // 50 units here, 80 in the one below.
    distances->setColumnMinimumWidth(0, Units(50));
    auto* grid = new QGridLayout;
    AddRow(grid, FieldLabel(kSizeText, size), size);
    AddRow(grid, FieldLabel(kColourText, colour), colour);
    AddRow(grid, FieldLabel(kOpacityText, opacity), opacity);
    grid->setColumnMinimumWidth(0, Units(80));
    // Stacks the group above the plain grid; Finish receives this outer layout, not either grid.
    auto* fields = new QVBoxLayout;
    fields->addWidget(group);
    fields->addLayout(grid);
    Finish(fields, 186, 169, {top, bottom, left, right, size, colour, opacity});
}
