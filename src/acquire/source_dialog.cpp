/*
 * Lets the user pick a scanner and keeps the choice in a profile file. The dialog fills its list
 * from the devices given, and Chosen returns the name behind the selected row. RememberedScanner
 * and RememberScanner read and write such a name without needing the dialog.
 */
#include "acquire/source_dialog.h"

#include <QListWidget>

#include "acquire/list_dialog_layout.h"
#include "catalogue/profile.h"

namespace {
constexpr const char* kCaption = "Select Source";
constexpr const char* kSection = "Scanner";
constexpr const char* kDeviceKey = "Device";
}  // namespace

CSourceDialog::CSourceDialog(const std::vector<SSaneDeviceInfo>& devices, const std::string& current, QWidget* parent)
    : QDialog(parent), m_list(new QListWidget(this)) {
    setWindowTitle(kCaption);
    m_list->setObjectName(QStringLiteral("devices"));
    for (const SSaneDeviceInfo& device : devices) {
        auto* item =
            new QListWidgetItem(QStringLiteral("%1 (%2 %3)")
                                    .arg(QString::fromStdString(device.name), QString::fromStdString(device.vendor),
                                         QString::fromStdString(device.model)),
                                m_list);
        // The row shows a longer label, so the bare name is kept as data for Chosen to return.
        item->setData(Qt::UserRole, QString::fromStdString(device.name));
        if (device.name == current) m_list->setCurrentItem(item);
    }
    // With no match the first scanner is selected. An empty list leaves no current item, and
    // Chosen then returns an empty string.
    if (!m_list->currentItem()) m_list->setCurrentRow(0);
    LayOutListWithButtons(*this, m_list, QStringLiteral("Select"));
}

std::string CSourceDialog::Chosen() const {
    const QListWidgetItem* item = m_list->currentItem();
    return item ? item->data(Qt::UserRole).toString().toStdString() : std::string();
}

std::string RememberedScanner(const std::string& profilePath) {
    CProfile profile;
    // Anything but a good read counts as nothing remembered.
    if (profile.Load(profilePath) != CProfile::LoadResult::Read) return {};
    return profile.Get(kSection, kDeviceKey).value_or(std::string());
}

void RememberScanner(const std::string& profilePath, const std::string& name) {
    CProfile profile;
    // Loaded first, so the key is set among the settings already there; a missing file starts from
    // an empty profile.
    const CProfile::LoadResult read = profile.Load(profilePath);
    // A damaged profile is left alone rather than replaced by one line.
    if (read != CProfile::LoadResult::Read && read != CProfile::LoadResult::Missing) return;
    profile.Set(kSection, kDeviceKey, name);
    profile.Save(profilePath);
}
