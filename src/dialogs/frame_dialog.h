#pragma once
// The solid frame and the drop shadow share one dialog (template 164) in two modes: the shadow mode
// names its colour and thickness after the shadow and offers "Draw Border Around Image" in the place
// where the frame offers "Rounded Corners".
#include "dialogs/effect_dialog.h"

class CColorButton;
class CImagePicker;
class CSpinEdit;
class QCheckBox;
class QLabel;

class CFrameDialog : public CEffectDialog {
    Q_OBJECT
public:
    static constexpr int kFrameMode = 164;
    static constexpr int kShadowMode = 165;

    CFrameDialog(CPictureDocument& doc, QWidget* parent);

    void LoadSettings(const CSettings& settings) override;
    void StoreSettings(CSettings& settings) const override;

    QCheckBox* UseBackgroundBox() const { return m_use_background_box; }
    CSpinEdit* ThicknessEdit() const { return m_thickness_edit; }
    CSpinEdit* VerticalEdit() const { return m_vertical_edit; }
    CSpinEdit* HorizontalEdit() const { return m_horizontal_edit; }
    QCheckBox* DrawBorderBox() const { return m_draw_border_box; }
    QCheckBox* RoundedBox() const { return m_rounded_box; }
    CColorButton* BackgroundButton() const { return m_background; }
    CColorButton* BorderButton() const { return m_border; }
    CImagePicker* Picker() const { return m_picker; }

protected:
    CFrameDialog(CPictureDocument& doc, QWidget* parent, int mode);
    CEffectResult RunEffect(CPicture& source, std::unique_ptr<CPicture>& result) override;

    int m_use_background = 0;
    int m_thickness = 0;
    int m_vertical = 0;
    int m_horizontal = 0;
    int m_draw_border = 0;
    int m_rounded = 0;
    int m_mode;

    CColorButton* m_background;
    CColorButton* m_border;
    CImagePicker* m_picker;

private:
    struct SSettingKeys;
    const SSettingKeys& Keys() const;

    QCheckBox* m_use_background_box;
    CSpinEdit* m_thickness_edit;
    CSpinEdit* m_vertical_edit;
    CSpinEdit* m_horizontal_edit;
    QCheckBox* m_draw_border_box;
    QCheckBox* m_rounded_box;
};

class CDropShadowDialog : public CFrameDialog {
    Q_OBJECT
public:
    CDropShadowDialog(CPictureDocument& doc, QWidget* parent);

protected:
    CEffectResult RunEffect(CPicture& source, std::unique_ptr<CPicture>& result) override;
};
