#include "dialogs/image_mask_dialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include "catalogue/settings.h"
#include "dialogs/dialog_controls.h"
#include "effects/frames.h"
#include "platform/colour_button.h"
#include "platform/dialog_units.h"
#include "platform/image_picker.h"

namespace {
constexpr const char* kCaption = "Image Mask";
constexpr const char* kMaskLabel = "Image Mask";
constexpr const char* kUseBackgroundText = "Use Background Image";
constexpr const char* kBackgroundColourText = "Background colour";
constexpr const char* kBackgroundButtonText = "Background";
}  // namespace

CImageMaskDialog::CImageMaskDialog(CPictureDocument& doc, QWidget* parent)
    : CEffectDialog(doc, parent),
      m_mask_picker(new CImagePicker(kOpenMaskImageTitle, this)),
      m_background_picker(new CImagePicker(kOpenBackgroundImageTitle, this)),
      m_use_background_box(LeftTextCheckBox(kUseBackgroundText, this)),
      m_background(new CColorButton(this)) {
    setWindowTitle(kCaption);
    m_background->setText(kBackgroundButtonText);
    NameControl(m_use_background_box, 1021);
    NameControl(m_mask_picker->SelectButton(), 1032);
    NameControl(m_background_picker->SelectButton(), 1033);
    NameControl(m_background, 1034);
    NameControl(m_mask_picker->ThumbnailButton(), 1036);
    NameControl(m_background_picker->ThumbnailButton(), 1037);

    const CDialogUnits units(*this);
    units.FixSize(this, 190, 183);
    units.Place(Label(kMaskLabel, this), 7, 12, 60, 8);
    units.Place(m_mask_picker->SelectButton(), 70, 9, 50, 14);
    units.Place(m_mask_picker->ThumbnailButton(), 146, 7, 37, 34);
    units.Place(m_use_background_box, 7, 64, 100, 10);
    units.Place(m_background_picker->SelectButton(), 70, 78, 50, 14);
    units.Place(m_background_picker->ThumbnailButton(), 146, 60, 37, 34);
    units.Place(Label(kBackgroundColourText, this), 7, 118, 80, 8);
    units.Place(m_background, 96, 115, 60, 14);
    PlaceButtons(units, {7, 160, 54, 16}, {129, 160, 54, 16}, {68, 160, 54, 16});
    SetTabOrder({m_mask_picker->SelectButton(), m_mask_picker->ThumbnailButton(), m_use_background_box,
                 m_background_picker->SelectButton(), m_background_picker->ThumbnailButton(), m_background});

    Exchange().Check(m_use_background_box, m_use_background);
}

void CImageMaskDialog::LoadSettings(const CSettings& settings) {
    m_use_background = settings.m_maskIt_img;
    m_background->SetColour(settings.m_maskIt_bcol);
    m_mask_picker->SetPath(settings.m_maskIt_bimg);
    m_background_picker->SetPath(settings.m_maskIt_bimg2);
}

void CImageMaskDialog::StoreSettings(CSettings& settings) const {
    settings.m_maskIt_img = m_use_background;
    settings.m_maskIt_bcol = m_background->Colour();
    settings.m_maskIt_bimg = m_mask_picker->Path();
    settings.m_maskIt_bimg2 = m_background_picker->Path();
}

CEffectResult CImageMaskDialog::RunEffect(CPicture& source, std::unique_ptr<CPicture>& result) {
    return ImageMask(
        source, result,
        {m_mask_picker->Path(), m_background_picker->Path(), m_use_background != 0, m_background->Colour()});
}
