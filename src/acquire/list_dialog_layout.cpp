/*
 * Connects a dialog's list and two new buttons to its accept and reject slots, then arranges them
 * so that the list takes the spare width. The dialog owns the buttons through Qt's parent links.
 */
#include "acquire/list_dialog_layout.h"

#include <QBoxLayout>
#include <QDialog>
#include <QListWidget>

#include "platform/image_button.h"

void LayOutListWithButtons(QDialog& dialog, QListWidget* list, const QString& okText) {
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    auto* ok = new CImageButton(ButtonIcon::Ok, okText, &dialog);
    auto* cancel = new CImageButton(ButtonIcon::Cancel, QStringLiteral("Cancel"), &dialog);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    // Takes the spare height, so the buttons stay together at the top.
    buttons->addStretch();
    auto* layout = new QHBoxLayout(&dialog);
    layout->addWidget(list, 1);
    layout->addLayout(buttons);
}
