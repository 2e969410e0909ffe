#pragma once
// The status bar as the documents and views write it: pane 0 prompts and the pixel readout,
// 2 progress and time, 3 size and zoom.
#include <QString>

class CStatusPanes {
public:
    virtual ~CStatusPanes() = default;
    virtual void SetPaneText(int pane, const QString& text) = 0;
};
