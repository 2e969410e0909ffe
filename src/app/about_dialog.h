#pragma once
// The About box: the program icon, the version and maker in a group, the kit credit and OK.
#include <QDialog>

class CAboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDialog(QWidget* parent = nullptr);
};
