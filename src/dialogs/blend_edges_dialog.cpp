/*
 * Builds the dialog for the blend edges tool. Each field is requested by the name of a tool
 * parameter, then the fields are placed in a grid from top to bottom and handed to Finish. The
 * constructor holds no effect code and no value handling of its own; both lie with the base class.
 */
#include "dialogs/blend_edges_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "catalogue/command_list.h"
#include "dialogs/dialog_controls.h"
#include "platform/colour_button.h"
#include "platform/image_picker.h"
#include "platform/spin_edit.h"

namespace {
constexpr const char* kCaption = "Blend Edges";
constexpr const char* kSizeText = "Border size";
constexpr const char* kFadeText = "Fade edge";
constexpr const char* kRandomText = "Random Pattern";
constexpr const char* kJaggedText = "Jagged Edge";
constexpr const char* kUseBackgroundText = "Use Background Image";
constexpr const char* kBackgroundColourText = "Background colour";
constexpr const char* kBackgroundButtonText = "Background";
}  // namespace

CBlendEdgesDialog::CBlendEdgesDialog(CPictureDocument& doc, QWidget* parent)
    : CEffectDialog(doc, ID_BLEND_EDGES, parent) {
    setWindowTitle(kCaption);
    CSpinEdit* size = NumberField("size");
    const std::vector<QRadioButton*> styles = RadioField("style", {kFadeText, kRandomText, kJaggedText});
    CImagePicker* picker = PictureField("background-image", kOpenBackgroundImageTitle, kUseBackgroundText);
    // Shares the parameter name with the picker above: one setting, shown as a check box and a
    // picture choice.
    QCheckBox* useBox = UseBox("background-image");
    CColorButton* background = ColourField("colour", kBackgroundButtonText);

    auto* grid = new QGridLayout;
    AddRow(grid, FieldLabel(kSizeText, size), size);
    for (QRadioButton* style : styles) {
        // Puts the round button to the right of its text.
        style->setLayoutDirection(Qt::RightToLeft);
        // rowCount() is the index just past the last row, so each style gets a new row below the
        // size field.
        grid->addWidget(style, grid->rowCount(), 0, kAlignLeft);
    }
    AddPickerRow(grid, useBox, picker, Select::Below);
    AddRow(grid, FieldLabel(kBackgroundColourText, background), background);
    Finish(
        grid, 190, 157,
        {size, styles[0], styles[1], styles[2], useBox, background, picker->SelectButton(), picker->ThumbnailButton()});
}
