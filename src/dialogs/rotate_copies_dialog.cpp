/*
 * Builds the form for the rotated copies: two number fields, the angle with its unit beside it,
 * and a colour row that is hidden at the end. The base class makes the fields by parameter name,
 * and Finish is given the grid once its rows are in place.
 */
#include "dialogs/rotate_copies_dialog.h"

#include <QGridLayout>
#include <QLabel>

#include "catalogue/command_list.h"
#include "dialogs/dialog_controls.h"
#include "platform/colour_button.h"
#include "platform/spin_edit.h"

namespace {
constexpr const char* kCaption = "Rotate Image";
constexpr const char* kCopiesText = "Number of image copies";
constexpr const char* kAngleText = "Angle between each copy";
constexpr const char* kDegreesText = "Degrees";
constexpr const char* kBackgroundColourText = "Background Colour";
constexpr const char* kBackgroundButtonText = "Border";
}  // namespace

CRotateCopiesDialog::CRotateCopiesDialog(CPictureDocument& doc, QWidget* parent)
    : CEffectDialog(doc, ID_ROTATED_COPIES, parent) {
    setWindowTitle(kCaption);
    CSpinEdit* copies = NumberField("copies");
    CSpinEdit* angle = NumberField("angle");
    CColorButton* background = ColourField("colour", kBackgroundButtonText);
    QLabel* backgroundLabel = FieldLabel(kBackgroundColourText, background);

    auto* grid = new QGridLayout;
    AddRow(grid, FieldLabel(kCopiesText, copies), copies);
    AddRow(grid, FieldLabel(kAngleText, angle), angle, Label(kDegreesText, this));
    AddRow(grid, backgroundLabel, background);
    grid->setColumnStretch(2, 1);
    Finish(grid, 190, 95, {copies, angle});
    // Label and button are hidden together, so neither stays behind alone. The hidden button is
    // also left out of the tab order given to Finish.
    backgroundLabel->hide();
    background->hide();
}
