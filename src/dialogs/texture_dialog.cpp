#include "dialogs/texture_dialog.h"

#include <QLabel>
#include <QPushButton>

#include "catalogue/command_list.h"
#include "catalogue/settings.h"
#include "dialogs/dialog_controls.h"
#include "effects/copies.h"
#include "platform/dialog_units.h"
#include "platform/image_picker.h"
#include "platform/spin_edit.h"

namespace {
constexpr const char* kCaption = "Background Texture";
constexpr const char* kPickerLabel = "Background Texture";
constexpr const char* kOpacityLabel = "Background Opacity";
constexpr const char* kAllImageText = "0 = All Image";
constexpr const char* kAllTextureText = "100=All background texture";
// The texture's picker shares the mask picker's title.
}  // namespace

CTextureDialog::CTextureDialog(CPictureDocument& doc, QWidget* parent)
    : CEffectDialog(doc, parent),
      m_picker(new CImagePicker(kOpenMaskImageTitle, this)),
      m_opacity_edit(new CSpinEdit(this)) {
    setWindowTitle(kCaption);
    NameControl(m_opacity_edit, 1027);
    NameControl(m_picker->SelectButton(), 1032);
    NameControl(m_picker->ThumbnailButton(), 1036);

    const CDialogUnits units(*this);
    units.FixSize(this, 186, 134);
    units.Place(Label(kPickerLabel, this, 1040), 7, 12, 70, 8);
    units.Place(m_picker->SelectButton(), 80, 9, 50, 14);
    units.Place(m_picker->ThumbnailButton(), 142, 7, 37, 34);
    units.Place(Label(kOpacityLabel, this, 1039), 7, 55, 70, 8);
    units.Place(m_opacity_edit, 80, 52, 40, 14);
    units.Place(Label(kAllImageText, this, 1041), 7, 72, 172, 8);
    units.Place(Label(kAllTextureText, this, 1042), 7, 84, 172, 8);
    PlaceButtons(units, {7, 111, 54, 16}, {125, 111, 54, 16}, {66, 111, 54, 16});
    SetTabOrder({m_picker->SelectButton(), m_picker->ThumbnailButton(), m_opacity_edit});

    Exchange().Integer(m_opacity_edit->Edit(), m_opacity, CatalogueRange(ID_BACKGROUND_TEXTURE, "opacity"));
}

void CTextureDialog::LoadSettings(const CSettings& settings) {
    m_opacity = settings.m_texture_opacity;
    m_picker->SetPath(settings.m_texture_bimg);
}

void CTextureDialog::StoreSettings(CSettings& settings) const {
    settings.m_texture_opacity = m_opacity;
    settings.m_texture_bimg = m_picker->Path();
}

CEffectResult CTextureDialog::RunEffect(CPicture& source, std::unique_ptr<CPicture>& result) {
    return BackgroundTexture(source, result, {m_picker->Path(), m_opacity});
}
