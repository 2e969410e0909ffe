#include "dialogs/change_colour_dialog.h"

#include <QLabel>

#include "catalogue/command_list.h"
#include "catalogue/settings.h"
#include "dialogs/dialog_controls.h"
#include "effects/change_colour.h"
#include "platform/colour_button.h"
#include "platform/dialog_units.h"
#include "platform/spin_edit.h"

namespace {
constexpr const char* kCaption = "Change Colour";
constexpr const char* kColourToChangeText = "Colour to chanage";
constexpr const char* kNewColourText = "New colour";
constexpr const char* kToleranceText = "Tolerance, lower value implies closer colour match";
constexpr const char* kColourButtonText = "Border";
}  // namespace

CChangeColourDialog::CChangeColourDialog(CPictureDocument& doc, QWidget* parent, COLORREF colourToChange)
    : CEffectDialog(doc, parent),
      m_picked(colourToChange),
      m_colour_to_change(new CColorButton(this)),
      m_new_colour(new CColorButton(this)),
      m_tolerance_r_edit(new CSpinEdit(this)),
      m_tolerance_g_edit(new CSpinEdit(this)),
      m_tolerance_b_edit(new CSpinEdit(this)) {
    setWindowTitle(kCaption);
    m_colour_to_change->setText(kColourButtonText);
    m_new_colour->setText(kColourButtonText);
    NameControl(m_colour_to_change, 1035);
    NameControl(m_new_colour, 1070);
    NameControl(m_tolerance_r_edit, 1071);
    NameControl(m_tolerance_g_edit, 1072);
    NameControl(m_tolerance_b_edit, 1073);

    const CDialogUnits units(*this);
    units.FixSize(this, 190, 106);
    units.Place(Label(kColourToChangeText, this), 7, 10, 80, 8);
    units.Place(m_colour_to_change, 96, 7, 60, 14);
    units.Place(Label(kNewColourText, this), 7, 28, 80, 8);
    units.Place(m_new_colour, 96, 25, 60, 14);
    QLabel* toleranceLabel = Label(kToleranceText, this, 1038);
    toleranceLabel->setWordWrap(true);
    units.Place(toleranceLabel, 7, 46, 130, 18);
    units.Place(m_tolerance_r_edit, 140, 47, 43, 14);
    units.Place(m_tolerance_g_edit, 140, 65, 43, 14);
    units.Place(m_tolerance_b_edit, 140, 65, 43, 14);
    PlaceButtons(units, {7, 83, 54, 16}, {129, 83, 54, 16}, {68, 83, 54, 16});
    SetTabOrder({m_colour_to_change, m_new_colour, m_tolerance_r_edit});
    m_tolerance_g_edit->hide();
    m_tolerance_b_edit->hide();

    // The hidden boxes only carry their values through: a range there would refuse, for good, a
    // remembered value the user can neither see nor correct.
    CDataExchange& exchange = Exchange();
    exchange.Integer(m_tolerance_b_edit->Edit(), m_tolerance_b);
    exchange.Integer(m_tolerance_g_edit->Edit(), m_tolerance_g);
    exchange.Integer(m_tolerance_r_edit->Edit(), m_tolerance_r, CatalogueRange(ID_CHANGE_COLOUR, "tolerance"));
}

void CChangeColourDialog::LoadSettings(const CSettings& settings) {
    m_colour_to_change->SetColour(m_picked);
    m_new_colour->SetColour(settings.m_colour_new_bcol);
    m_tolerance_r = settings.m_colour_tr;
    m_tolerance_g = settings.m_colour_tg;
    m_tolerance_b = settings.m_colour_tb;
}

void CChangeColourDialog::StoreSettings(CSettings& settings) const {
    settings.m_colour_bcol = m_colour_to_change->Colour();
    settings.m_colour_new_bcol = m_new_colour->Colour();
    settings.m_colour_tr = m_tolerance_r;
    settings.m_colour_tg = m_tolerance_g;
    settings.m_colour_tb = m_tolerance_b;
}

CEffectResult CChangeColourDialog::RunEffect(CPicture& source, std::unique_ptr<CPicture>& result) {
    // The effect compares hues against the first tolerance alone.
    return ChangeColour(source, result, {m_colour_to_change->Colour(), m_new_colour->Colour(), m_tolerance_r});
}

bool OpenChangeColourDialog(CPictureDocument& doc, COLORREF colourToChange, QWidget* parent) {
    if (!CanRunEffect(doc)) return false;
    CChangeColourDialog dialog(doc, parent, colourToChange);
    return RunEffectDialog(dialog) == QDialog::Accepted;
}
