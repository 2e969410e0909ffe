#pragma once
// CTextToolDialog: the text the text tool stamps, with its font and colour ("Change Font").
#include <QDialog>

#include "document/mouse_tool_state.h"

class QLineEdit;

class CTextToolDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 163;

    CTextToolDialog(const CTextStamp& stamp, QWidget* parent = nullptr);

    // The text as typed, with the font and colour chosen.
    CTextStamp Stamp() const;
    QLineEdit* TextEdit() const { return m_edit; }

private:
    void ChangeFont();

    QLineEdit* m_edit;
    CFontRecord m_font;
    COLORREF m_colour;
};
