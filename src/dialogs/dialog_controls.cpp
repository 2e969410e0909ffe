#include "dialogs/dialog_controls.h"

#include <QCheckBox>
#include <QLabel>

QCheckBox* LeftTextCheckBox(const QString& text, QWidget* parent) {
    auto* box = new QCheckBox(text, parent);
    box->setLayoutDirection(Qt::RightToLeft);
    return box;
}

QLabel* Label(const QString& text, QWidget* parent, int id) {
    auto* label = new QLabel(text, parent);
    if (id) NameControl(label, id);
    return label;
}

void NameControl(QWidget* control, int id) { control->setObjectName(QStringLiteral("id%1").arg(id)); }
