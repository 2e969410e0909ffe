/*
 * Allocates small Qt controls under the given parent, which deletes them; right-to-left layout
 * puts the caption first.
 */
#include "dialogs/dialog_controls.h"

#include <QCheckBox>
#include <QLabel>

QCheckBox* LeftTextCheckBox(const QString& text, QWidget* parent) {
    auto* box = new QCheckBox(text, parent);
    box->setLayoutDirection(Qt::RightToLeft);
    return box;
}

QLabel* Label(const QString& text, QWidget* parent) { return new QLabel(text, parent); }
