#include "dialogs/split_dialog.h"

#include <QCheckBox>
#include <QLabel>

#include "catalogue/command_list.h"
#include "catalogue/settings.h"
#include "dialogs/dialog_controls.h"
#include "effects/copies.h"
#include "platform/colour_button.h"
#include "platform/dialog_units.h"
#include "platform/spin_edit.h"

namespace {
constexpr const char* kCaption = "Split Image";
constexpr const char* kHorizontalText = "Horizontal segments";
constexpr const char* kVerticalText = "Vertical segments";
constexpr const char* kGapText = "Gap between segments";
constexpr const char* kBorderText = "Border around segments";
constexpr const char* kBorderColourText = "Border Colour";
constexpr const char* kBorderButtonText = "Border";
}  // namespace

CSplitDialog::CSplitDialog(CPictureDocument& doc, QWidget* parent)
    : CEffectDialog(doc, parent),
      m_horizontal_edit(new CSpinEdit(this)),
      m_vertical_edit(new CSpinEdit(this)),
      m_gap_edit(new CSpinEdit(this)),
      m_border_box(LeftTextCheckBox(kBorderText, this)),
      m_border_colour(new CColorButton(this)) {
    setWindowTitle(kCaption);
    m_border_colour->setText(kBorderButtonText);
    NameControl(m_horizontal_edit, 1059);
    NameControl(m_vertical_edit, 1026);
    NameControl(m_gap_edit, 1027);
    NameControl(m_border_box, 1042);
    NameControl(m_border_colour, 1034);

    const CDialogUnits units(*this);
    units.FixSize(this, 190, 125);
    units.Place(Label(kHorizontalText, this, 1040), 7, 10, 90, 8);
    units.Place(m_horizontal_edit, 100, 7, 40, 14);
    units.Place(Label(kVerticalText, this, 1041), 7, 28, 90, 8);
    units.Place(m_vertical_edit, 100, 25, 40, 14);
    units.Place(Label(kGapText, this, 1043), 7, 46, 90, 8);
    units.Place(m_gap_edit, 100, 43, 40, 14);
    units.Place(m_border_box, 7, 63, 103, 10);
    units.Place(Label(kBorderColourText, this, 1037), 7, 82, 90, 8);
    units.Place(m_border_colour, 100, 79, 60, 14);
    PlaceButtons(units, {7, 102, 54, 16}, {129, 102, 54, 16}, {68, 102, 54, 16});
    SetTabOrder({m_horizontal_edit, m_vertical_edit, m_gap_edit, m_border_box, m_border_colour});

    CDataExchange& exchange = Exchange();
    exchange.Integer(m_horizontal_edit->Edit(), m_horizontal, CatalogueRange(ID_SPLIT_IMAGE, "horizontal"));
    exchange.Integer(m_vertical_edit->Edit(), m_vertical, CatalogueRange(ID_SPLIT_IMAGE, "vertical"));
    exchange.Integer(m_gap_edit->Edit(), m_gap, CatalogueRange(ID_SPLIT_IMAGE, "gap"));
    exchange.Check(m_border_box, m_border);
}

void CSplitDialog::LoadSettings(const CSettings& settings) {
    m_horizontal = settings.m_split_horz;
    m_vertical = settings.m_split_vert;
    m_gap = settings.m_split_gap;
    m_border = settings.m_split_border ? 1 : 0;
    m_border_colour->SetColour(settings.m_split_bcol);
}

void CSplitDialog::StoreSettings(CSettings& settings) const {
    settings.m_split_horz = m_horizontal;
    settings.m_split_vert = m_vertical;
    settings.m_split_gap = m_gap;
    settings.m_split_border = m_border != 0;
    settings.m_split_bcol = m_border_colour->Colour();
}

CEffectResult CSplitDialog::RunEffect(CPicture& source, std::unique_ptr<CPicture>& result) {
    return SplitImage(source, result, {m_horizontal, m_vertical, m_border != 0, m_border_colour->Colour(), m_gap});
}
