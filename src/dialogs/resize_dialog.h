#pragma once
// Resize Image: a new width and height, kept in the picture's proportion when asked, or a scale;
// and the resampling method. The scale and the two check boxes are remembered from one use to the
// next, whether the dialog ends with OK or Cancel.
#include "dialogs/parameter_dialog.h"

class CResizeDialog : public CToolDialog {
    Q_OBJECT
public:
    explicit CResizeDialog(const CPresets& presets, QWidget* parent = nullptr);
    SToolRequest Request() const override;
    void RememberValues(CSettings& settings) const override;
    void reject() override;

private:
    // With the proportion kept, editing one side sets the other, truncated.
    void WidthEdited(const QString& text);
    void HeightEdited(const QString& text);

    const STool& m_tool;
    const CPicture& m_picture;
    // Width over height of the picture.
    float m_ratio;
    QLineEdit* m_width_edit;
    QLineEdit* m_height_edit;
    QCheckBox* m_keep_box;
    int m_width, m_height;
    int m_keep, m_scale_image;
    float m_scale;
    int m_method_index;
};
