/*
 * Builds the form for the background texture: a picker for the texture picture, a number field for
 * its opacity and two lines that explain the ends of the opacity's range. The base class makes
 * both fields by parameter name, and Finish receives the filled grid.
 */
#include "dialogs/texture_dialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "catalogue/command_list.h"
#include "dialogs/dialog_controls.h"
#include "platform/image_picker.h"
#include "platform/spin_edit.h"

namespace {
constexpr const char* kCaption = "Background Texture";
constexpr const char* kPickerLabel = "Background Texture";
constexpr const char* kOpacityLabel = "Background Opacity";
constexpr const char* kAllImageText = "0 = All Image";
constexpr const char* kAllTextureText = "100=All background texture";
}  // namespace

CTextureDialog::CTextureDialog(CPictureDocument& doc, QWidget* parent)
    : CEffectDialog(doc, ID_BACKGROUND_TEXTURE, parent) {
    setWindowTitle(kCaption);
    // The texture's picker shares the mask picker's title.
    CImagePicker* picker = PictureField("texture", kOpenTextureImageTitle);
    CSpinEdit* opacity = NumberField("opacity");

    auto* grid = new QGridLayout;
    // The picker brings two buttons; the label belongs to the one that selects a file.
    AddPickerRow(grid, FieldLabel(kPickerLabel, picker->SelectButton()), picker, Select::Beside);
    AddRow(grid, FieldLabel(kOpacityLabel, opacity), opacity);
    grid->addWidget(Label(kAllImageText, this), grid->rowCount(), 0, 1, 3);
    // rowCount() is read again here, so this line lands below the one just added.
    grid->addWidget(Label(kAllTextureText, this), grid->rowCount(), 0, 1, 3);
    Finish(grid, 186, 134, {picker->SelectButton(), picker->ThumbnailButton(), opacity});
}
