/*
 * Builds the dialog that picks the frame picture for the ID_PICTURE_FRAME effect. The picker comes
 * first because both the label and the row need it; Finish comes last and takes the filled grid
 * with the picker's two buttons.
 */
#include "dialogs/picture_frame_dialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "catalogue/command_list.h"
#include "dialogs/dialog_controls.h"
#include "platform/image_picker.h"

namespace {
constexpr const char* kCaption = "Picture Frame";
constexpr const char* kPickerLabel = "Picture Frame";
}  // namespace

CPictureFrameDialog::CPictureFrameDialog(CPictureDocument& doc, QWidget* parent)
    : CEffectDialog(doc, ID_PICTURE_FRAME, parent) {
    setWindowTitle(kCaption);
    // The picture frame's and the texture's pickers share the mask picker's title.
    CImagePicker* picker = PictureField("frame", kOpenFrameImageTitle);
    auto* grid = new QGridLayout;
    AddPickerRow(grid, FieldLabel(kPickerLabel, picker->SelectButton()), picker, Select::Beside);
    Finish(grid, 190, 98, {picker->SelectButton(), picker->ThumbnailButton()});
}
