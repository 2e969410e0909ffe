#include "dialogs/blend_edges_dialog.h"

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
constexpr const char* kCaption = "Blend Edges";
constexpr const char* kSizeText = "Border size";
constexpr const char* kStyleTexts[] = {"Fade edge", "Random Pattern", "Jagged Edge"};
constexpr int kStyleIds[] = {1047, 1048, 1049};
constexpr const char* kUseBackgroundText = "Use Background Image";
constexpr const char* kBackgroundColourText = "Background colour";
constexpr const char* kBackgroundButtonText = "Background";
constexpr SRange kSizeSpin{1, 200};
}  // namespace

CBlendEdgesDialog::CBlendEdgesDialog(CPictureDocument& doc, QWidget* parent)
    : CEffectDialog(doc, parent),
      m_size_edit(new CSpinEdit(this)),
      m_use_background_box(LeftTextCheckBox(kUseBackgroundText, this)),
      m_background(new CColorButton(this)),
      m_picker(new CImagePicker(kOpenBackgroundImageTitle, this)) {
    setWindowTitle(kCaption);
    m_background->setText(kBackgroundButtonText);
    NameControl(m_size_edit, 1026);
    NameControl(m_use_background_box, 1021);
    NameControl(m_picker->SelectButton(), 1032);
    NameControl(m_background, 1033);
    NameControl(m_picker->ThumbnailButton(), 1036);
    m_size_edit->SetSpinRange(kSizeSpin);

    const CDialogUnits units(*this);
    units.FixSize(this, 190, 157);
    units.Place(Label(kSizeText, this, 1038), 7, 10, 60, 8);
    units.Place(m_size_edit, 80, 7, 40, 14);
    for (int style = 0; style < 3; ++style) {
        auto* button = new QRadioButton(kStyleTexts[style], this);
        button->setLayoutDirection(Qt::RightToLeft);
        NameControl(button, kStyleIds[style]);
        units.Place(button, 7, 28 + 14 * style, 80, 10);
        m_style_buttons.push_back(button);
    }
    units.Place(m_use_background_box, 7, 74, 100, 10);
    units.Place(m_picker->SelectButton(), 7, 88, 50, 14);
    units.Place(m_picker->ThumbnailButton(), 146, 74, 37, 34);
    units.Place(Label(kBackgroundColourText, this), 7, 114, 70, 8);
    units.Place(m_background, 80, 111, 60, 14);
    PlaceButtons(units, {7, 134, 54, 16}, {129, 134, 54, 16}, {68, 134, 54, 16});

    SetTabOrder({m_size_edit, m_style_buttons[0], m_style_buttons[1], m_style_buttons[2], m_use_background_box,
                 m_background, m_picker->SelectButton(), m_picker->ThumbnailButton()});

    CDataExchange& exchange = Exchange();
    exchange.Integer(m_size_edit->Edit(), m_size, CatalogueRange(ID_BLEND_EDGES, "size"));
    exchange.Radio({m_style_buttons.begin(), m_style_buttons.end()}, m_choice);
    exchange.Check(m_use_background_box, m_use_background);
}

void CBlendEdgesDialog::LoadSettings(const CSettings& settings) {
    m_size = settings.m_blurEdge_bs;
    m_choice = settings.m_blurEdge_choice;
    m_use_background = settings.m_blurEdge_img;
    m_background->SetColour(settings.m_blurEdge_bcol);
    m_picker->SetPath(settings.m_blurEdge_bimg);
}

void CBlendEdgesDialog::StoreSettings(CSettings& settings) const {
    settings.m_blurEdge_bs = m_size;
    settings.m_blurEdge_choice = m_choice;
    settings.m_blurEdge_img = m_use_background;
    settings.m_blurEdge_bcol = m_background->Colour();
    settings.m_blurEdge_bimg = m_picker->Path();
}

CEffectResult CBlendEdgesDialog::RunEffect(CPicture& source, std::unique_ptr<CPicture>& result) {
    return BlendEdges(source, result,
                      {m_size, m_background->Colour(), m_use_background != 0, m_picker->Path(), m_choice});
}
