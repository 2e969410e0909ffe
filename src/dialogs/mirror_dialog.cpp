#include "dialogs/mirror_dialog.h"

#include <QCheckBox>

#include "catalogue/settings.h"
#include "dialogs/dialog_controls.h"
#include "effects/copies.h"
#include "platform/dialog_units.h"

namespace {
constexpr const char* kCaption = "Mirror Image";
constexpr const char* kHorizontalText = "Copy image horizontally";
constexpr const char* kVerticalText = "Copy image Vertically";
}  // namespace

CMirrorDialog::CMirrorDialog(CPictureDocument& doc, QWidget* parent)
    : CEffectDialog(doc, parent),
      m_horizontal_box(LeftTextCheckBox(kHorizontalText, this)),
      m_vertical_box(LeftTextCheckBox(kVerticalText, this)) {
    setWindowTitle(kCaption);
    NameControl(m_horizontal_box, 1059);
    NameControl(m_vertical_box, 1026);

    const CDialogUnits units(*this);
    units.FixSize(this, 186, 95);
    units.Place(m_horizontal_box, 7, 14, 110, 10);
    units.Place(m_vertical_box, 7, 34, 110, 10);
    PlaceButtons(units, {7, 72, 54, 16}, {125, 72, 54, 16}, {66, 72, 54, 16});
    SetTabOrder({m_horizontal_box, m_vertical_box});

    Exchange().Check(m_horizontal_box, m_horizontal);
    Exchange().Check(m_vertical_box, m_vertical);
}

void CMirrorDialog::LoadSettings(const CSettings& settings) {
    m_horizontal = settings.m_mirror_horz;
    m_vertical = settings.m_mirror_vert;
}

void CMirrorDialog::StoreSettings(CSettings& settings) const {
    settings.m_mirror_horz = m_horizontal;
    settings.m_mirror_vert = m_vertical;
}

CEffectResult CMirrorDialog::RunEffect(CPicture& source, std::unique_ptr<CPicture>& result) {
    return MirrorImage(source, result, {m_vertical != 0, m_horizontal != 0});
}
