#pragma once
// The layout the capture and source dialogs share: a list with an OK and a Cancel button beside it;
// a double click on an entry accepts.
#include <QString>

class QDialog;
class QListWidget;

void LayOutListWithButtons(QDialog& dialog, QListWidget* list, const QString& okText);
