#pragma once
// CCaptureDialog: the list of what can be captured, "Desktop" first, then the windows topmost first.
#include <QDialog>
#include <vector>

#include "acquire/window_list.h"

class QListWidget;

class CCaptureDialog : public QDialog {
    Q_OBJECT
public:
    CCaptureDialog(const std::vector<SCaptureWindow>& windows, QWidget* parent = nullptr);

    // The chosen entry; id 0 for the desktop.
    SCaptureWindow Chosen() const;

private:
    QListWidget* m_list;
};
