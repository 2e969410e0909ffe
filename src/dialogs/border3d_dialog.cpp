#include "dialogs/border3d_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>

#include "catalogue/command_list.h"
#include "platform/colour_button.h"
#include "platform/spin_edit.h"

namespace {
constexpr const char* kCaption = "3D Border";
constexpr const char* kTransparentText = "Transparent Border";
constexpr const char* kSizeText = "Border Size";
constexpr const char* kColourText = "Border Colour";
constexpr const char* kBorderButtonText = "Border";
}  // namespace

// The margins and the inner line are not in the dialog: the tool's defaults (no margin, the line)
// are what it always drew.
C3DBorderDialog::C3DBorderDialog(CPictureDocument& doc, QWidget* parent) : CEffectDialog(doc, ID_3D_FRAMES, parent) {
    setWindowTitle(kCaption);
    QCheckBox* transparent = FlagField("transparent", kTransparentText);
    CSpinEdit* size = NumberField("thickness");
    CColorButton* colour = ColourField("colour", kBorderButtonText);

    auto* grid = new QGridLayout;
    grid->addWidget(transparent, 0, 0, 1, 2, kAlignLeft);
    AddRow(grid, FieldLabel(kSizeText, size), size);
    AddRow(grid, FieldLabel(kColourText, colour), colour);
    grid->setColumnMinimumWidth(0, Units(80));
    Finish(grid, 186, 95, {transparent, size, colour});
}
