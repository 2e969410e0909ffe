#include "dialogs/picture_frame_dialog.h"

#include <QLabel>
#include <QPushButton>

#include "catalogue/settings.h"
#include "dialogs/dialog_controls.h"
#include "effects/frames.h"
#include "platform/dialog_units.h"
#include "platform/image_picker.h"

namespace {
constexpr const char* kCaption = "Picture Frame";
constexpr const char* kPickerLabel = "Picture Frame";
// The picture frame's and the texture's pickers share the mask picker's title.
}  // namespace

CPictureFrameDialog::CPictureFrameDialog(CPictureDocument& doc, QWidget* parent)
    : CEffectDialog(doc, parent), m_picker(new CImagePicker(kOpenMaskImageTitle, this)) {
    setWindowTitle(kCaption);
    NameControl(m_picker->SelectButton(), 1032);
    NameControl(m_picker->ThumbnailButton(), 1036);

    const CDialogUnits units(*this);
    units.FixSize(this, 190, 98);
    units.Place(Label(kPickerLabel, this), 7, 12, 60, 8);
    units.Place(m_picker->SelectButton(), 70, 9, 50, 14);
    units.Place(m_picker->ThumbnailButton(), 146, 7, 37, 34);
    PlaceButtons(units, {7, 75, 54, 16}, {129, 75, 54, 16}, {68, 75, 54, 16});
    SetTabOrder({m_picker->SelectButton(), m_picker->ThumbnailButton()});
}

void CPictureFrameDialog::LoadSettings(const CSettings& settings) { m_picker->SetPath(settings.m_picture_bimg); }

void CPictureFrameDialog::StoreSettings(CSettings& settings) const { settings.m_picture_bimg = m_picker->Path(); }

CEffectResult CPictureFrameDialog::RunEffect(CPicture& source, std::unique_ptr<CPicture>& result) {
    return PictureFrame(source, result, {m_picker->Path()});
}
