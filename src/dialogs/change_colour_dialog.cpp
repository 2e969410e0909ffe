/*
 * Builds the dialog that replaces one colour by another, and opens it for a document.
 * OpenChangeColourDialog first asks whether an effect can run, then creates the dialog with the
 * picked colour and runs it to its end.
 */
#include "dialogs/change_colour_dialog.h"

#include <QGridLayout>
#include <QLabel>

#include "catalogue/command_list.h"
#include "platform/colour_button.h"
#include "platform/spin_edit.h"

namespace {
constexpr const char* kCaption = "Change Colour";
constexpr const char* kColourToChangeText = "Colour to change";
constexpr const char* kNewColourText = "New colour";
constexpr const char* kToleranceText = "Tolerance, lower value implies closer colour match";
constexpr const char* kColourButtonText = "Border";
constexpr int kToleranceLabelWidth = 130;
}  // namespace

CChangeColourDialog::CChangeColourDialog(CPictureDocument& doc, QWidget* parent, std::optional<COLORREF> colourToChange)
    : CEffectDialog(doc, ID_CHANGE_COLOUR, parent) {
    setWindowTitle(kCaption);
    // Comes before ColourField makes the button for the same parameter. Without a picked colour
    // the remembered one stands.
    if (colourToChange) Preset("from", *colourToChange);
    CColorButton* from = ColourField("from", kColourButtonText);
    CColorButton* to = ColourField("to", kColourButtonText);
    CSpinEdit* tolerance = NumberField("tolerance");

    auto* grid = new QGridLayout;
    AddRow(grid, FieldLabel(kColourToChangeText, from), from);
    AddRow(grid, FieldLabel(kNewColourText, to), to);
    QLabel* toleranceLabel = FieldLabel(kToleranceText, tolerance);
    // The long text would otherwise stretch the dialog on one line; wrapping needs the fixed width
    // set next.
    toleranceLabel->setWordWrap(true);
    toleranceLabel->setFixedWidth(Units(kToleranceLabelWidth));
    AddRow(grid, toleranceLabel, tolerance);
    Finish(grid, 190, 106, {from, to, tolerance});
}

// False means either that the document could not run an effect or that the dialog was not
// accepted; the caller cannot tell which.
bool OpenChangeColourDialog(CPictureDocument& doc, std::optional<COLORREF> colourToChange, QWidget* parent) {
    if (!CanRunEffect(doc)) return false;
    CChangeColourDialog dialog(doc, parent, colourToChange);
    return RunEffectDialog(dialog) == QDialog::Accepted;
}
