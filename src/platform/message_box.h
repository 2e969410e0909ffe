#pragma once
// The program's message boxes: its name as the title, the Parts' texts as they stand.
#include <QString>

class QWidget;

void ShowMessageBox(QWidget* parent, const QString& text);
// OK and Cancel; true for OK.
bool AskOkCancelBox(QWidget* parent, const QString& text);
