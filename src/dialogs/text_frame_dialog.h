#pragma once
// The text frame (template 171): a line of text written onto the picture itself at one of nine
// places, in a font and colour from the font dialog. Only the font's height is remembered; the face
// and style chosen last while the dialog is open.
#include <array>
#include <string>

#include "dialogs/effect_dialog.h"
#include "document/font_record.h"

class CImageButton;
class CSpinEdit;
class QLineEdit;
class QRadioButton;

class CTextFrameDialog : public CEffectDialog {
    Q_OBJECT
public:
    static constexpr int kPositions = 9;

    CTextFrameDialog(CPictureDocument& doc, QWidget* parent);

    void LoadSettings(const CSettings& settings) override;
    void StoreSettings(CSettings& settings) const override;

    QLineEdit* TextEdit() const { return m_text_edit; }
    // Row by row from the top left.
    QRadioButton* PositionButton(int position) const { return m_position_buttons.at(size_t(position)); }
    CSpinEdit* HorizontalEdgeEdit() const { return m_edge_horz_edit; }
    CSpinEdit* VerticalEdgeEdit() const { return m_edge_vert_edit; }
    CImageButton* FontButton() const { return m_font_button; }
    const CFontRecord& Font() const { return m_font; }
    COLORREF Colour() const { return m_colour; }

protected:
    CEffectResult RunEffect(CPicture& source, std::unique_ptr<CPicture>& result) override;

private:
    // The font dialog, starting from the font and colour; OK takes both.
    void ChooseFont();

    CFontRecord m_font;
    COLORREF m_colour = 0;
    std::string m_string;
    int m_position = 0;
    int m_edge_vert = 0;
    int m_edge_horz = 0;
    QLineEdit* m_text_edit;
    std::array<QRadioButton*, kPositions> m_position_buttons;
    CSpinEdit* m_edge_horz_edit;
    CSpinEdit* m_edge_vert_edit;
    CImageButton* m_font_button;
};
