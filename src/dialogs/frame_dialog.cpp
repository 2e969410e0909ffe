/*
 * Lays out one form that serves both the frame command and the drop shadow command. A constant
 * record per mode supplies the command, the captions and the two parameter names that differ, and
 * the short constructors merely pick the mode. The shared constructor passes the command to
 * CEffectDialog, binds the fields, arranges them in a grid and ends with Finish; seeding, preview
 * and saving are then the base's work.
 */
#include "dialogs/frame_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "catalogue/command_list.h"
#include "dialogs/dialog_controls.h"
#include "platform/colour_button.h"
#include "platform/image_picker.h"
#include "platform/spin_edit.h"

namespace {
constexpr const char* kUseBackgroundText = "Use Background Image";
constexpr const char* kBackgroundColourText = "Background colour";
constexpr const char* kBackgroundButtonText = "Background";
constexpr const char* kBorderButtonText = "Border";
constexpr const char* kVerticalText = "Vertical Padding";
constexpr const char* kHorizontalText = "Horizontal Padding";

// What differs between the modes: the command, the texts, and the parameters of the colour and
// the check box.
struct SMode {
    int command;
    const char* caption;
    const char* colourLabel;
    const char* thicknessLabel;
    const char* colourParam;
    const char* checkParam;
    const char* checkText;
};
constexpr SMode kFrameMode{ID_SOLID_FRAME,  "Frame",   "Border Colour",  "Border Thickness",
                           "border-colour", "rounded", "Rounded Corners"};
constexpr SMode kShadowMode{ID_DROP_SHADOW,  "Drop Shadow", "Shadow Colour",           "Shadow Thickness",
                            "shadow-colour", "draw-border", "Draw Border Around Image"};
}  // namespace

CFrameDialog::CFrameDialog(CPictureDocument& doc, QWidget* parent) : CFrameDialog(doc, parent, Mode::Frame) {}

// The mode is tested here and again in the body because the base needs the command before any
// local can exist.
CFrameDialog::CFrameDialog(CPictureDocument& doc, QWidget* parent, Mode mode)
    : CEffectDialog(doc, (mode == Mode::Shadow ? kShadowMode : kFrameMode).command, parent) {
    const SMode& texts = mode == Mode::Shadow ? kShadowMode : kFrameMode;
    setWindowTitle(texts.caption);
    // Made in the template's order, which is the order the values are checked in.
    CImagePicker* picker = PictureField("background-image", kOpenBackgroundImageTitle, kUseBackgroundText);
    // PictureField makes this box, so it can be fetched only after that call.
    QCheckBox* useBox = UseBox("background-image");
    CSpinEdit* thickness = NumberField("thickness");
    CSpinEdit* vertical = NumberField("y");
    CSpinEdit* horizontal = NumberField("x");
    // Binds "rounded" for a frame and "draw-border" for a shadow; the layout below is the same for
    // both.
    QCheckBox* check = FlagField(texts.checkParam, texts.checkText);
    CColorButton* background = ColourField("background", kBackgroundButtonText);
    CColorButton* border = ColourField(texts.colourParam, kBorderButtonText);

    auto* grid = new QGridLayout;
    AddPickerRow(grid, useBox, picker, Select::Below);
    AddRow(grid, FieldLabel(kBackgroundColourText, background), background);
    AddRow(grid, FieldLabel(texts.colourLabel, border), border);
    AddRow(grid, FieldLabel(texts.thicknessLabel, thickness), thickness);
    AddRow(grid, FieldLabel(kVerticalText, vertical), vertical);
    AddRow(grid, FieldLabel(kHorizontalText, horizontal), horizontal);
    // Spans the label and field columns, since the box carries its own caption and has no separate
    // label.
    grid->addWidget(check, grid->rowCount(), 0, 1, 2, kAlignLeft);
    // The tab order differs from the grid: the colour buttons stand above the thickness but are
    // reached after the check box, and the picker's buttons come last. The two numbers are the
    // least width and height, in dialog units.
    Finish(grid, 190, 177,
           {useBox, thickness, vertical, horizontal, check, background, border, picker->SelectButton(),
            picker->ThumbnailButton()});

    // "Select..." follows the box only once the box is clicked; on opening it is always enabled.
    connect(useBox, &QCheckBox::clicked, picker->SelectButton(), &QPushButton::setEnabled);
}

CDropShadowDialog::CDropShadowDialog(CPictureDocument& doc, QWidget* parent)
    : CFrameDialog(doc, parent, Mode::Shadow) {}
