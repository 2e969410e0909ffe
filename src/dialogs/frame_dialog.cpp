#include "dialogs/frame_dialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include "catalogue/command_list.h"
#include "catalogue/settings.h"
#include "dialogs/dialog_controls.h"
#include "effects/frames.h"
#include "platform/colour_button.h"
#include "platform/dialog_units.h"
#include "platform/image_picker.h"
#include "platform/spin_edit.h"

namespace {
constexpr const char* kUseBackgroundText = "Use Background Image";
constexpr const char* kDrawBorderText = "Draw Border Around Image";
constexpr const char* kRoundedText = "Rounded Corners";
constexpr const char* kBackgroundColourText = "Background colour";
constexpr const char* kBackgroundButtonText = "Background";
constexpr const char* kBorderButtonText = "Border";
constexpr const char* kVerticalText = "Vertical Padding";
constexpr const char* kHorizontalText = "Horizontal Padding";

struct SModeTexts {
    const char* caption;
    const char* colourLabel;
    const char* thicknessLabel;
};
constexpr SModeTexts kFrameTexts{"Frame", "Border Colour", "Border Thickness"};
constexpr SModeTexts kShadowTexts{"Drop Shadow", "Shadow Colour", "Shadow Thickness"};

constexpr SRange kThicknessSpin{0, 50};
constexpr SRange kPaddingSpin{0, 300};
}  // namespace

CFrameDialog::CFrameDialog(CPictureDocument& doc, QWidget* parent) : CFrameDialog(doc, parent, kFrameMode) {}

CFrameDialog::CFrameDialog(CPictureDocument& doc, QWidget* parent, int mode)
    : CEffectDialog(doc, parent),
      m_mode(mode),
      m_background(new CColorButton(this)),
      m_border(new CColorButton(this)),
      m_picker(new CImagePicker(kOpenBackgroundImageTitle, this)),
      m_use_background_box(LeftTextCheckBox(kUseBackgroundText, this)),
      m_thickness_edit(new CSpinEdit(this)),
      m_vertical_edit(new CSpinEdit(this)),
      m_horizontal_edit(new CSpinEdit(this)),
      m_draw_border_box(LeftTextCheckBox(kDrawBorderText, this)),
      m_rounded_box(LeftTextCheckBox(kRoundedText, this)) {
    const bool shadow = m_mode == kShadowMode;
    const SModeTexts& texts = shadow ? kShadowTexts : kFrameTexts;
    setWindowTitle(texts.caption);
    m_background->setText(kBackgroundButtonText);
    m_border->setText(kBorderButtonText);
    NameControl(m_use_background_box, 1021);
    NameControl(m_thickness_edit, 1026);
    NameControl(m_vertical_edit, 1028);
    NameControl(m_horizontal_edit, 1029);
    NameControl(m_rounded_box, 1040);
    NameControl(m_draw_border_box, 1041);
    NameControl(m_picker->SelectButton(), 1032);
    NameControl(m_background, 1033);
    NameControl(m_border, 1034);
    NameControl(m_picker->ThumbnailButton(), 1036);
    m_thickness_edit->SetSpinRange(kThicknessSpin);
    m_vertical_edit->SetSpinRange(kPaddingSpin);
    m_horizontal_edit->SetSpinRange(kPaddingSpin);
    m_draw_border_box->setVisible(shadow);
    m_rounded_box->setVisible(!shadow);

    const CDialogUnits units(*this);
    units.FixSize(this, 190, 177);
    units.Place(m_use_background_box, 7, 7, 100, 10);
    units.Place(m_picker->SelectButton(), 7, 20, 50, 14);
    units.Place(m_picker->ThumbnailButton(), 146, 7, 37, 34);
    units.Place(Label(kBackgroundColourText, this), 7, 46, 80, 8);
    units.Place(m_background, 96, 43, 60, 14);
    units.Place(Label(texts.colourLabel, this, 1037), 7, 64, 80, 8);
    units.Place(m_border, 96, 61, 60, 14);
    units.Place(Label(texts.thicknessLabel, this, 1038), 7, 82, 80, 8);
    units.Place(m_thickness_edit, 96, 79, 40, 14);
    units.Place(Label(kVerticalText, this), 7, 100, 80, 8);
    units.Place(m_vertical_edit, 96, 97, 40, 14);
    units.Place(Label(kHorizontalText, this), 7, 118, 80, 8);
    units.Place(m_horizontal_edit, 96, 115, 40, 14);
    // The two check boxes share one place; the mode shows one of them.
    units.Place(m_rounded_box, 7, 134, 130, 10);
    units.Place(m_draw_border_box, 7, 134, 130, 10);
    PlaceButtons(units, {7, 154, 54, 16}, {129, 154, 54, 16}, {68, 154, 54, 16});

    SetTabOrder({m_use_background_box, m_thickness_edit, m_vertical_edit, m_horizontal_edit, m_draw_border_box,
                 m_rounded_box, m_background, m_border, m_picker->SelectButton(), m_picker->ThumbnailButton()});

    const int command = shadow ? ID_DROP_SHADOW : ID_SOLID_FRAME;
    CDataExchange& exchange = Exchange();
    exchange.Check(m_use_background_box, m_use_background);
    exchange.Integer(m_thickness_edit->Edit(), m_thickness, CatalogueRange(command, "thickness"));
    exchange.Integer(m_vertical_edit->Edit(), m_vertical, CatalogueRange(command, "y"));
    exchange.Integer(m_horizontal_edit->Edit(), m_horizontal, CatalogueRange(command, "x"));
    exchange.Check(m_draw_border_box, m_draw_border);
    exchange.Check(m_rounded_box, m_rounded);

    // "Select..." follows the box only once the box is clicked; on opening it is always enabled.
    connect(m_use_background_box, &QCheckBox::clicked, m_picker->SelectButton(), &QPushButton::setEnabled);
}

// The settings each mode remembers its values in; the mode's own check box is the last int.
struct CFrameDialog::SSettingKeys {
    int CSettings::*useBackground;
    int CSettings::*thickness;
    int CSettings::*vertical;
    int CSettings::*horizontal;
    int CSettings::*modeFlag;
    COLORREF CSettings::*background;
    COLORREF CSettings::*border;
    std::string CSettings::*path;
};

const CFrameDialog::SSettingKeys& CFrameDialog::Keys() const {
    static const SSettingKeys kFrame{&CSettings::m_frame_img,  &CSettings::m_frame_thickness, &CSettings::m_frame_y,
                                     &CSettings::m_frame_x,    &CSettings::m_frame_rounded,   &CSettings::m_frame_bgcol,
                                     &CSettings::m_frame_bcol, &CSettings::m_frame_bimg};
    static const SSettingKeys kShadow{&CSettings::m_drop_shadow_img,    &CSettings::m_drop_shadow_thickness,
                                      &CSettings::m_drop_shadow_y,      &CSettings::m_drop_shadow_x,
                                      &CSettings::m_drop_shadow_border, &CSettings::m_drop_shadow_bgcol,
                                      &CSettings::m_drop_shadow_bcol,   &CSettings::m_drop_shadow_bimg};
    return m_mode == kShadowMode ? kShadow : kFrame;
}

void CFrameDialog::LoadSettings(const CSettings& settings) {
    const SSettingKeys& keys = Keys();
    m_use_background = settings.*keys.useBackground;
    m_thickness = settings.*keys.thickness;
    m_vertical = settings.*keys.vertical;
    m_horizontal = settings.*keys.horizontal;
    (m_mode == kShadowMode ? m_draw_border : m_rounded) = settings.*keys.modeFlag;
    m_background->SetColour(settings.*keys.background);
    m_border->SetColour(settings.*keys.border);
    m_picker->SetPath(settings.*keys.path);
}

void CFrameDialog::StoreSettings(CSettings& settings) const {
    const SSettingKeys& keys = Keys();
    settings.*keys.useBackground = m_use_background;
    settings.*keys.thickness = m_thickness;
    settings.*keys.vertical = m_vertical;
    settings.*keys.horizontal = m_horizontal;
    settings.*keys.modeFlag = m_mode == kShadowMode ? m_draw_border : m_rounded;
    settings.*keys.background = m_background->Colour();
    settings.*keys.border = m_border->Colour();
    settings.*keys.path = m_picker->Path();
}

CEffectResult CFrameDialog::RunEffect(CPicture& source, std::unique_ptr<CPicture>& result) {
    return SolidFrame(source, result,
                      {m_horizontal, m_vertical, m_thickness, m_background->Colour(), m_border->Colour(),
                       m_use_background != 0, m_picker->Path(), m_rounded != 0});
}

CDropShadowDialog::CDropShadowDialog(CPictureDocument& doc, QWidget* parent) : CFrameDialog(doc, parent, kShadowMode) {}

CEffectResult CDropShadowDialog::RunEffect(CPicture& source, std::unique_ptr<CPicture>& result) {
    return DropShadow(source, result,
                      {m_horizontal, m_vertical, m_thickness, m_background->Colour(), m_border->Colour(),
                       m_use_background != 0, m_picker->Path(), m_draw_border != 0});
}
