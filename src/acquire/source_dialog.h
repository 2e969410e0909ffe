#pragma once
// CSourceDialog: the scanners found, by name, vendor and model; the chosen one is remembered.
#include <QDialog>
#include <string>
#include <vector>

#include "acquire/sane_device.h"

class QListWidget;

class CSourceDialog : public QDialog {
    Q_OBJECT
public:
    CSourceDialog(const std::vector<SSaneDeviceInfo>& devices, const std::string& current, QWidget* parent = nullptr);
    // The chosen device's name.
    std::string Chosen() const;

private:
    QListWidget* m_list;
};

// Where the choice lives in the profile.
std::string RememberedScanner(const std::string& profilePath);
void RememberScanner(const std::string& profilePath, const std::string& name);
