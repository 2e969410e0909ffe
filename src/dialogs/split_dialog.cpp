/*
 * Builds the form for the split image: three number fields, a check box for the border and the
 * border's colour. The base class makes each field by its parameter name, rows are added from top
 * to bottom, and Finish takes the grid last with the tab order.
 */
#include "dialogs/split_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>

#include "catalogue/command_list.h"
#include "platform/colour_button.h"
#include "platform/spin_edit.h"

namespace {
constexpr const char* kCaption = "Split Image";
constexpr const char* kHorizontalText = "Horizontal segments";
constexpr const char* kVerticalText = "Vertical segments";
constexpr const char* kGapText = "Gap between segments";
constexpr const char* kBorderText = "Border around segments";
constexpr const char* kBorderColourText = "Border Colour";
constexpr const char* kBorderButtonText = "Border";
}  // namespace

CSplitDialog::CSplitDialog(CPictureDocument& doc, QWidget* parent) : CEffectDialog(doc, ID_SPLIT_IMAGE, parent) {
    setWindowTitle(kCaption);
    CSpinEdit* horizontal = NumberField("horizontal");
    CSpinEdit* vertical = NumberField("vertical");
    CSpinEdit* gap = NumberField("gap");
    QCheckBox* border = FlagField("border", kBorderText);
    CColorButton* colour = ColourField("border-colour", kBorderButtonText);

    auto* grid = new QGridLayout;
    AddRow(grid, FieldLabel(kHorizontalText, horizontal), horizontal);
    AddRow(grid, FieldLabel(kVerticalText, vertical), vertical);
    AddRow(grid, FieldLabel(kGapText, gap), gap);
    // The check box carries its own text, so it needs no label and spans two columns. rowCount()
    // is one past the last row, which puts the box under the gap.
    grid->addWidget(border, grid->rowCount(), 0, 1, 2, kAlignLeft);
    AddRow(grid, FieldLabel(kBorderColourText, colour), colour);
    Finish(grid, 190, 125, {horizontal, vertical, gap, border, colour});
}
