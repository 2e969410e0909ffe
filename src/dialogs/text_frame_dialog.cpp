#include "dialogs/text_frame_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "catalogue/settings.h"
#include "dialogs/dialog_controls.h"
#include "effects/text_frame.h"
#include "platform/dialog_units.h"
#include "platform/font_dialog.h"
#include "platform/image_button.h"
#include "platform/spin_edit.h"

namespace {
constexpr const char* kCaption = "Text";
constexpr const char* kOkText = "OK";
constexpr const char* kFontText = "Font";
constexpr const char* kTextLabel = "Text:";
constexpr const char* kPositionLabel = "Text position:";
constexpr const char* kPositionButtonText = "TC";
constexpr const char* kHorizontalEdgeText = "Distance from horizontal edge";
constexpr const char* kVerticalEdgeText = "Distance from vertical edge";
constexpr SRange kDistanceSpin{0, 400};
constexpr int kFirstPositionId = 1050;
constexpr int kFontButtonId = 3;
}  // namespace

CTextFrameDialog::CTextFrameDialog(CPictureDocument& doc, QWidget* parent)
    : CEffectDialog(doc, parent),
      m_text_edit(new QLineEdit(this)),
      m_edge_horz_edit(new CSpinEdit(this)),
      m_edge_vert_edit(new CSpinEdit(this)),
      m_font_button(new CImageButton(ButtonIcon::Font, kFontText, this)) {
    setWindowTitle(kCaption);
    ApplyButton()->setText(kOkText);
    NameControl(m_text_edit, 1048);
    NameControl(m_edge_horz_edit, 1059);
    NameControl(m_edge_vert_edit, 1026);
    NameControl(m_font_button, kFontButtonId);
    m_edge_horz_edit->SetSpinRange(kDistanceSpin);
    m_edge_vert_edit->SetSpinRange(kDistanceSpin);
    connect(m_font_button, &QPushButton::clicked, this, &CTextFrameDialog::ChooseFont);

    const CDialogUnits units(*this);
    units.FixSize(this, 194, 193);
    units.Place(Label(kTextLabel, this), 7, 7, 60, 8);
    units.Place(m_text_edit, 7, 17, 180, 14);
    units.Place(Label(kPositionLabel, this), 7, 46, 60, 8);
    for (int position = 0; position < kPositions; ++position) {
        auto* button = new QRadioButton(kPositionButtonText, this);
        NameControl(button, kFirstPositionId + position);
        units.Place(button, 80 + 32 * (position % 3), 40 + 16 * (position / 3), 28, 10);
        m_position_buttons[size_t(position)] = button;
    }
    units.Place(Label(kHorizontalEdgeText, this, 1038), 7, 100, 110, 8);
    units.Place(m_edge_horz_edit, 130, 97, 50, 14);
    units.Place(Label(kVerticalEdgeText, this, 1039), 7, 120, 110, 8);
    units.Place(m_edge_vert_edit, 130, 117, 50, 14);
    units.Place(m_font_button, 7, 142, 54, 16);
    PlaceButtons(units, {7, 170, 54, 16}, {133, 170, 54, 16}, {70, 170, 54, 16});
    std::vector<QWidget*> tabOrder{m_text_edit};
    tabOrder.insert(tabOrder.end(), m_position_buttons.begin(), m_position_buttons.end());
    tabOrder.insert(tabOrder.end(), {m_edge_horz_edit, m_edge_vert_edit, m_font_button});
    SetTabOrder(tabOrder);

    // The distances are not limited: text placed partly outside the picture is cut off.
    CDataExchange& exchange = Exchange();
    exchange.Text(m_text_edit, m_string);
    exchange.Radio({m_position_buttons.begin(), m_position_buttons.end()}, m_position);
    exchange.Integer(m_edge_horz_edit->Edit(), m_edge_horz);
    exchange.Integer(m_edge_vert_edit->Edit(), m_edge_vert);
}

void CTextFrameDialog::LoadSettings(const CSettings& settings) {
    m_font = CFontRecord{};
    m_font.height = settings.m_frameText_height;
    m_colour = settings.m_frameText_col;
    m_string = settings.m_frameText_txt;
    m_position = settings.m_frameText_pos;
    m_edge_vert = settings.m_frameText_vert;
    m_edge_horz = settings.m_frameText_horz;
}

void CTextFrameDialog::StoreSettings(CSettings& settings) const {
    settings.m_frameText_height = static_cast<int>(m_font.height);
    settings.m_frameText_col = m_colour;
    settings.m_frameText_txt = m_string;
    settings.m_frameText_pos = m_position;
    settings.m_frameText_vert = m_edge_vert;
    settings.m_frameText_horz = m_edge_horz;
}

void CTextFrameDialog::ChooseFont() { RunFontDialog(this, m_font, m_colour); }

CEffectResult CTextFrameDialog::RunEffect(CPicture& source, std::unique_ptr<CPicture>&) {
    STextFrame frame;
    frame.text = m_string;
    frame.face = m_font.face;
    frame.height = m_font.height;
    frame.weight = m_font.weight;
    frame.italic = m_font.italic;
    frame.underline = m_font.underline;
    frame.colour = m_colour;
    frame.position = m_position;
    frame.edgeVertical = m_edge_vert;
    frame.edgeHorizontal = m_edge_horz;
    // Drawn into the picture itself: there is no new picture to hand over.
    return DrawTextFrame(source, frame);
}
