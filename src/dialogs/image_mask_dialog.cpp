/*
 * Lays out the fields of the image mask in a grid on top of CEffectDialog. The constructor first
 * makes the fields, each under the name of its value, then places them in rows with their labels,
 * and last hands the grid and the widgets to Finish.
 */
#include "dialogs/image_mask_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "catalogue/command_list.h"
#include "dialogs/dialog_controls.h"
#include "platform/colour_button.h"
#include "platform/image_picker.h"

namespace {
constexpr const char* kCaption = "Image Mask";
constexpr const char* kMaskLabel = "Image Mask";
constexpr const char* kUseBackgroundText = "Use Background Image";
constexpr const char* kBackgroundColourText = "Background colour";
constexpr const char* kBackgroundButtonText = "Background";
}  // namespace

CImageMaskDialog::CImageMaskDialog(CPictureDocument& doc, QWidget* parent) : CEffectDialog(doc, ID_IMAGE_MASK, parent) {
    setWindowTitle(kCaption);
    CImagePicker* mask = PictureField("mask", kOpenMaskImageTitle);
    CImagePicker* picker = PictureField("background-image", kOpenBackgroundImageTitle, kUseBackgroundText);
    // Takes the same name as the picture field above, whose text labels this box, so the two names
    // have to change together.
    QCheckBox* useBox = UseBox("background-image");
    CColorButton* background = ColourField("colour", kBackgroundButtonText);

    auto* grid = new QGridLayout;
    AddPickerRow(grid, FieldLabel(kMaskLabel, mask->SelectButton()), mask, Select::Beside);
    AddPickerRow(grid, useBox, picker, Select::Below);
    AddRow(grid, FieldLabel(kBackgroundColourText, background), background);
    Finish(grid, 190, 183,
           {mask->SelectButton(), mask->ThumbnailButton(), useBox, picker->SelectButton(), picker->ThumbnailButton(),
            background});
}
