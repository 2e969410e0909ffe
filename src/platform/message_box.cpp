/*
 * Wraps Qt's modal message boxes under one shared title; each call returns only when the user has
 * closed the box.
 */
#include "platform/message_box.h"

#include <QMessageBox>

namespace {
const QString kProgramTitle = QStringLiteral("Kestrix");
}

void ShowMessageBox(QWidget* parent, const QString& text) {
    QMessageBox::warning(parent, kProgramTitle, text, QMessageBox::Ok);
}

void ShowInformationBox(QWidget* parent, const QString& text) {
    QMessageBox::information(parent, kProgramTitle, text, QMessageBox::Ok);
}

// Enter confirms, as OK is the default button; Escape counts as Cancel and gives false.
bool AskOkCancelBox(QWidget* parent, const QString& text) {
    return QMessageBox::question(parent, kProgramTitle, text, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok) ==
           QMessageBox::Ok;
}
