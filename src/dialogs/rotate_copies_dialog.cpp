#include "dialogs/rotate_copies_dialog.h"

#include <QLabel>

#include "catalogue/settings.h"
#include "dialogs/dialog_controls.h"
#include "effects/copies.h"
#include "platform/colour_button.h"
#include "platform/dialog_units.h"
#include "platform/spin_edit.h"

namespace {
constexpr const char* kCaption = "Rotate Image";
constexpr const char* kCopiesText = "Number of image copies";
constexpr const char* kAngleText = "Angle between each copy";
constexpr const char* kDegreesText = "Degrees";
constexpr const char* kBackgroundColourText = "Background Colour";
constexpr const char* kBackgroundButtonText = "Border";
}  // namespace

CRotateCopiesDialog::CRotateCopiesDialog(CPictureDocument& doc, QWidget* parent)
    : CEffectDialog(doc, parent),
      m_copies_edit(new CSpinEdit(this)),
      m_angle_edit(new CSpinEdit(this)),
      m_background(new CColorButton(this)) {
    setWindowTitle(kCaption);
    m_background->setText(kBackgroundButtonText);
    NameControl(m_copies_edit, 1068);
    NameControl(m_angle_edit, 1069);
    NameControl(m_background, 1034);
    QLabel* backgroundLabel = Label(kBackgroundColourText, this, 1037);

    const CDialogUnits units(*this);
    units.FixSize(this, 190, 95);
    units.Place(Label(kCopiesText, this, 1040), 7, 10, 90, 8);
    units.Place(m_copies_edit, 100, 7, 40, 14);
    units.Place(Label(kAngleText, this, 1041), 7, 28, 90, 8);
    units.Place(m_angle_edit, 100, 25, 40, 14);
    units.Place(Label(kDegreesText, this, 1042), 144, 28, 40, 8);
    units.Place(backgroundLabel, 7, 46, 90, 8);
    units.Place(m_background, 100, 43, 60, 14);
    PlaceButtons(units, {7, 72, 54, 16}, {129, 72, 54, 16}, {68, 72, 54, 16});
    SetTabOrder({m_copies_edit, m_angle_edit});
    backgroundLabel->hide();
    m_background->hide();

    // Any whole number passes: the effect turns at most its own number of copies.
    Exchange().Integer(m_copies_edit->Edit(), m_copies);
    Exchange().Integer(m_angle_edit->Edit(), m_angle);
}

void CRotateCopiesDialog::LoadSettings(const CSettings& settings) {
    m_copies = settings.m_spin_copies;
    m_angle = settings.m_spin_angle;
    m_background->SetColour(settings.m_spin_bcol);
}

void CRotateCopiesDialog::StoreSettings(CSettings& settings) const {
    settings.m_spin_copies = m_copies;
    settings.m_spin_angle = m_angle;
    settings.m_spin_bcol = m_background->Colour();
}

CEffectResult CRotateCopiesDialog::RunEffect(CPicture& source, std::unique_ptr<CPicture>& result) {
    return RotatedCopies(source, result, {m_copies, m_angle, m_background->Colour()});
}
