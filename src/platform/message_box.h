#pragma once
// The program's message boxes: its name as the title, the Parts' texts as they stand.
#include <QString>

class QWidget;

// What went wrong, or a warning: the warning icon.
void ShowMessageBox(QWidget* parent, const QString& text);
// What was done: the information icon.
void ShowInformationBox(QWidget* parent, const QString& text);
// OK and Cancel; true for OK.
bool AskOkCancelBox(QWidget* parent, const QString& text);
