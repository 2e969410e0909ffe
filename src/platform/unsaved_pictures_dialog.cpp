/*
 * Lets the user choose which unsaved pictures to save, from a checkable list and three buttons.
 * Ask runs the dialog and returns the choice that the button handlers leave in m_choice; after
 * Save, the caller reads Chosen for the rows to save. Each change of a check mark leads to
 * UpdateSaveButton, which keeps the save button in step with the list.
 */
#include "platform/unsaved_pictures_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr const char* kQuestion = "Save changes to these %1 pictures?";
constexpr const char* kSaveAll = "Save All";
constexpr const char* kSaveSelected = "Save Selected";
constexpr const char* kDiscardAll = "Discard All";
}  // namespace

CUnsavedPicturesDialog::CUnsavedPicturesDialog(const QStringList& titles, QWidget* parent)
    : QDialog(parent), m_list(new QListWidget), m_save(new QPushButton(QString::fromLatin1(kSaveAll))) {
    setWindowTitle(QStringLiteral("Kestrix"));
    auto* column = new QVBoxLayout(this);
    column->addWidget(new QLabel(QString::fromLatin1(kQuestion).arg(titles.size())));
    m_list->setObjectName(QStringLiteral("unsavedPictures"));
    // One row per title in the given order, so a row number in Chosen is also the index in titles.
    for (const QString& title : titles) {
        auto* item = new QListWidgetItem(title, m_list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    column->addWidget(m_list);

    auto* buttons = new QDialogButtonBox;
    m_save->setObjectName(QStringLiteral("save"));
    m_save->setDefault(true);
    buttons->addButton(m_save, QDialogButtonBox::AcceptRole);
    QPushButton* discard = buttons->addButton(QString::fromLatin1(kDiscardAll), QDialogButtonBox::DestructiveRole);
    discard->setObjectName(QStringLiteral("discardAll"));
    buttons->addButton(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancel"));
    column->addWidget(buttons);

    connect(m_save, &QPushButton::clicked, this, [this] {
        m_choice = CChoice::Save;
        accept();
    });
    // Both handlers accept, so only m_choice tells saving from discarding.
    connect(discard, &QPushButton::clicked, this, [this] {
        m_choice = CChoice::DiscardAll;
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_list, &QListWidget::itemChanged, this, &CUnsavedPicturesDialog::UpdateSaveButton);
}

CUnsavedPicturesDialog::CChoice CUnsavedPicturesDialog::Ask() {
    // Reset first, so closing by Cancel or Escape cannot return the answer of an earlier run.
    m_choice = CChoice::Cancel;
    exec();
    return m_choice;
}

std::vector<int> CUnsavedPicturesDialog::Chosen() const {
    std::vector<int> chosen;
    for (int row = 0; row < m_list->count(); ++row)
        if (m_list->item(row)->checkState() == Qt::Checked) chosen.push_back(row);
    return chosen;
}

void CUnsavedPicturesDialog::UpdateSaveButton() {
    // Of 3 rows, 3 checked read Save All, 2 read Save Selected, and 0 read Save Selected with the
    // button disabled.
    m_save->setText(
        QString::fromLatin1(static_cast<int>(Chosen().size()) == m_list->count() ? kSaveAll : kSaveSelected));
    m_save->setEnabled(!Chosen().empty());
}
