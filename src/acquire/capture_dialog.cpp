/*
 * Lists the desktop and the given windows and reports the selected entry. Each list item carries
 * its window id as user data, which Chosen reads back after the dialog closes.
 */
#include "acquire/capture_dialog.h"

#include <QFontMetrics>
#include <QListWidget>

#include "acquire/list_dialog_layout.h"

namespace {
constexpr const char* kCaption = "Capture";
constexpr const char* kDesktopText = "Desktop";
// The list's size in dialog units.
constexpr int kListWidthUnits = 160;
constexpr int kListHeightUnits = 100;
}  // namespace

CCaptureDialog::CCaptureDialog(const std::vector<SCaptureWindow>& windows, QWidget* parent)
    : QDialog(parent), m_list(new QListWidget(this)) {
    setWindowTitle(kCaption);
    m_list->setObjectName(QStringLiteral("windows"));
    const QFontMetrics metrics(font());
    // A dialog unit is a quarter of the average character width and an eighth of the font height:
    // at 6 pixels per character, 160 units are 240 pixels.
    m_list->setMinimumSize(kListWidthUnits * metrics.averageCharWidth() / 4, kListHeightUnits * metrics.height() / 8);
    auto addEntry = [this](const SCaptureWindow& window) {
        auto* item = new QListWidgetItem(window.title, m_list);
        item->setData(Qt::UserRole, window.id);
    };
    addEntry({0, kDesktopText});
    for (const SCaptureWindow& window : windows) addEntry(window);
    // Preselects the desktop, so accepting at once captures it.
    m_list->setCurrentRow(0);
    LayOutListWithButtons(*this, m_list, QStringLiteral("OK"));
}

SCaptureWindow CCaptureDialog::Chosen() const {
    const QListWidgetItem* item = m_list->currentItem();
    if (!item) return {};
    return {item->data(Qt::UserRole).toUInt(), item->text()};
}
