#include "dialogs/box_dialog.h"

#include <QGroupBox>
#include <QLabel>

#include "catalogue/command_list.h"
#include "catalogue/settings.h"
#include "dialogs/dialog_controls.h"
#include "effects/frames.h"
#include "platform/colour_button.h"
#include "platform/dialog_units.h"
#include "platform/spin_edit.h"

namespace {
constexpr const char* kCaption = "Box";
constexpr const char* kGroupText = "Borders, use -1 for no border";
constexpr const char* kTopText = "Top";
constexpr const char* kBottomText = "Bottom";
constexpr const char* kLeftText = "Left";
constexpr const char* kRightText = "Right";
constexpr const char* kSizeText = "Border Size";
constexpr const char* kColourText = "Border Colour";
constexpr const char* kOpacityText = "Border Opacity";
constexpr const char* kBorderButtonText = "Border";
constexpr SRange kDistanceSpin{-1, 100};
constexpr SRange kSizeSpin{0, 100};
constexpr SRange kOpacitySpin{0, 100};
}  // namespace

CBoxDialog::CBoxDialog(CPictureDocument& doc, QWidget* parent)
    : CEffectDialog(doc, parent),
      m_top_edit(new CSpinEdit(this)),
      m_bottom_edit(new CSpinEdit(this)),
      m_left_edit(new CSpinEdit(this)),
      m_right_edit(new CSpinEdit(this)),
      m_size_edit(new CSpinEdit(this)),
      m_border(new CColorButton(this)),
      m_opacity_edit(new CSpinEdit(this)) {
    setWindowTitle(kCaption);
    m_border->setText(kBorderButtonText);
    NameControl(m_top_edit, 1029);
    NameControl(m_bottom_edit, 1032);
    NameControl(m_left_edit, 1035);
    NameControl(m_right_edit, 1044);
    NameControl(m_size_edit, 1026);
    NameControl(m_border, 1034);
    NameControl(m_opacity_edit, 1027);
    for (CSpinEdit* distance : {m_top_edit, m_bottom_edit, m_left_edit, m_right_edit})
        distance->SetSpinRange(kDistanceSpin);
    m_size_edit->SetSpinRange(kSizeSpin);
    m_opacity_edit->SetSpinRange(kOpacitySpin);

    const CDialogUnits units(*this);
    units.FixSize(this, 186, 169);
    auto* group = new QGroupBox(kGroupText, this);
    group->lower();
    units.Place(group, 7, 4, 172, 84);
    units.Place(Label(kTopText, this, 1040), 16, 20, 50, 8);
    units.Place(m_top_edit, 70, 17, 40, 14);
    units.Place(Label(kBottomText, this, 1041), 16, 37, 50, 8);
    units.Place(m_bottom_edit, 70, 34, 40, 14);
    units.Place(Label(kLeftText, this, 1042), 16, 54, 50, 8);
    units.Place(m_left_edit, 70, 51, 40, 14);
    units.Place(Label(kRightText, this, 1043), 16, 71, 50, 8);
    units.Place(m_right_edit, 70, 68, 40, 14);
    units.Place(Label(kSizeText, this, 1038), 7, 98, 70, 8);
    units.Place(m_size_edit, 90, 95, 40, 14);
    units.Place(Label(kColourText, this, 1037), 7, 116, 70, 8);
    units.Place(m_border, 90, 113, 60, 14);
    units.Place(Label(kOpacityText, this, 1039), 7, 134, 70, 8);
    units.Place(m_opacity_edit, 90, 131, 40, 14);
    PlaceButtons(units, {7, 150, 54, 16}, {125, 150, 54, 16}, {66, 150, 54, 16});

    SetTabOrder({m_top_edit, m_bottom_edit, m_left_edit, m_right_edit, m_size_edit, m_border, m_opacity_edit});

    // The distances and the size take any whole number; the effect gives them their meaning.
    CDataExchange& exchange = Exchange();
    exchange.Integer(m_top_edit->Edit(), m_top);
    exchange.Integer(m_bottom_edit->Edit(), m_bottom);
    exchange.Integer(m_left_edit->Edit(), m_left);
    exchange.Integer(m_right_edit->Edit(), m_right);
    exchange.Integer(m_size_edit->Edit(), m_size);
    exchange.Integer(m_opacity_edit->Edit(), m_opacity, CatalogueRange(ID_INDENTED_BOX, "opacity"));
}

void CBoxDialog::LoadSettings(const CSettings& settings) {
    m_size = settings.m_box_bs;
    m_opacity = settings.m_box_opacity;
    m_top = settings.m_box_top;
    m_left = settings.m_box_left;
    m_bottom = settings.m_box_bottom;
    m_right = settings.m_box_right;
    m_border->SetColour(settings.m_box_bcol);
}

void CBoxDialog::StoreSettings(CSettings& settings) const {
    settings.m_box_bs = m_size;
    settings.m_box_opacity = m_opacity;
    settings.m_box_top = m_top;
    settings.m_box_left = m_left;
    settings.m_box_bottom = m_bottom;
    settings.m_box_right = m_right;
    settings.m_box_bcol = m_border->Colour();
}

CEffectResult CBoxDialog::RunEffect(CPicture& source, std::unique_ptr<CPicture>& result) {
    return IndentedBox(source, result, {m_top, m_bottom, m_left, m_right, m_size, m_border->Colour(), m_opacity});
}
