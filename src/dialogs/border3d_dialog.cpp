#include "dialogs/border3d_dialog.h"

#include <QCheckBox>
#include <QLabel>

#include "catalogue/command_list.h"
#include "catalogue/settings.h"
#include "dialogs/dialog_controls.h"
#include "effects/frames.h"
#include "platform/colour_button.h"
#include "platform/dialog_units.h"
#include "platform/spin_edit.h"

namespace {
constexpr const char* kCaption = "3D Border";
constexpr const char* kTransparentText = "Transparent Border";
constexpr const char* kSizeText = "Border Size";
constexpr const char* kColourText = "Border Colour";
constexpr const char* kBorderButtonText = "Border";
constexpr SRange kSizeSpin{0, 50};
// The dialog's bevel sits right at the canvas edge and always has the black inner line.
constexpr int kNoMargin = 0;
constexpr bool kInnerLine = true;
}  // namespace

C3DBorderDialog::C3DBorderDialog(CPictureDocument& doc, QWidget* parent)
    : CEffectDialog(doc, parent),
      m_transparent_box(LeftTextCheckBox(kTransparentText, this)),
      m_size_edit(new CSpinEdit(this)),
      m_border(new CColorButton(this)) {
    setWindowTitle(kCaption);
    m_border->setText(kBorderButtonText);
    NameControl(m_transparent_box, 1040);
    NameControl(m_size_edit, 1026);
    NameControl(m_border, 1034);
    m_size_edit->SetSpinRange(kSizeSpin);

    const CDialogUnits units(*this);
    units.FixSize(this, 186, 95);
    units.Place(m_transparent_box, 7, 7, 100, 10);
    units.Place(Label(kSizeText, this, 1038), 7, 26, 70, 8);
    units.Place(m_size_edit, 90, 23, 40, 14);
    units.Place(Label(kColourText, this, 1037), 7, 46, 70, 8);
    units.Place(m_border, 90, 43, 60, 14);
    PlaceButtons(units, {7, 72, 54, 16}, {125, 72, 54, 16}, {66, 72, 54, 16});

    SetTabOrder({m_transparent_box, m_size_edit, m_border});

    Exchange().Check(m_transparent_box, m_transparent);
    Exchange().Integer(m_size_edit->Edit(), m_size, CatalogueRange(ID_3D_FRAMES, "thickness"));
}

void C3DBorderDialog::LoadSettings(const CSettings& settings) {
    m_transparent = settings.m_3d_transparent;
    m_size = settings.m_3d_thickness;
    m_border->SetColour(settings.m_3d_bcol);
}

void C3DBorderDialog::StoreSettings(CSettings& settings) const {
    settings.m_3d_transparent = m_transparent;
    settings.m_3d_thickness = m_size;
    settings.m_3d_bcol = m_border->Colour();
}

CEffectResult C3DBorderDialog::RunEffect(CPicture& source, std::unique_ptr<CPicture>& result) {
    return Border3D(source, result, {kNoMargin, kNoMargin, m_size, m_border->Colour(), m_transparent != 0, kInnerLine});
}
