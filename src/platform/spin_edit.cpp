/*
 * A spin box over free text: the arrows step a whole number within the range, while typing is not
 * held to it. The number is read afresh from the text each time, so the range is the only state
 * kept here.
 */
#include "platform/spin_edit.h"

#include <QLineEdit>
#include <algorithm>

CSpinEdit::CSpinEdit(QWidget* parent) : QAbstractSpinBox(parent) {}

void CSpinEdit::SetSpinRange(SRange range) { m_range = range; }

void CSpinEdit::stepBy(int steps) {
    bool ok = false;
    const int current = text().trimmed().toInt(&ok);
    // Text that is no number steps from the end of the range the arrow points away from.
    const int from = ok ? current : (steps > 0 ? m_range.minimum - 1 : m_range.maximum + 1);
    // With a range of 1 to 100, text that is no number steps up from 0 to 1, and 250 stepped down
    // gives 249, which is held to 100.
    const long stepped = std::clamp(static_cast<long>(from) + steps, static_cast<long>(m_range.minimum),
                                    static_cast<long>(m_range.maximum));
    lineEdit()->setText(QString::number(stepped));
    lineEdit()->selectAll();
}

QValidator::State CSpinEdit::validate(QString&, int&) const { return QValidator::Acceptable; }

QAbstractSpinBox::StepEnabled CSpinEdit::stepEnabled() const {
    if (isReadOnly()) return StepNone;
    bool ok = false;
    const int current = text().trimmed().toInt(&ok);
    if (!ok) return StepUpEnabled | StepDownEnabled;
    StepEnabled enabled = StepNone;
    // A number outside the range can only step back towards it: at 250 with a maximum of 100, just
    // the down arrow works.
    if (current < m_range.maximum) enabled |= StepUpEnabled;
    if (current > m_range.minimum) enabled |= StepDownEnabled;
    return enabled;
}
