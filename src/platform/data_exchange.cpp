/*
 * Moves values between a dialog's controls and the variables bound to them. Each binding adds a
 * field with two closures: one reads the control into either an error or a pending store, the
 * other writes the variable to the control. Read stores nothing unless every field is valid,
 * ReadWhatFits stores the valid ones silently, and Write goes the other way. Variables are held by
 * reference and controls by pointer, so both must outlive the use of this object. Fields are
 * handled in the order they were bound, which decides the error shown first.
 */
#include "platform/data_exchange.h"

#include <QAbstractButton>
#include <QLineEdit>

#include "platform/message_box.h"

namespace {
const QString kNotInteger = QStringLiteral("Please enter an integer.");
const QString kIntegerOutOfRange = QStringLiteral("Please enter an integer between %1 and %2.");
const QString kNotNumber = QStringLiteral("Please enter a number.");
const QString kNumberOutOfRange = QStringLiteral("Please enter a number between %1 and %2.");

// The digits a real member is written with: enough to read the same value back.
constexpr int kFloatDigits = 6;
constexpr int kDoubleDigits = 15;
}  // namespace

CDataExchange::CDataExchange(QWidget* dialog) : m_dialog(dialog) {}

// The bounds are inclusive and optional. With a range of 1 to 100, " 42 " stores 42, while "150"
// gives the message with both bounds filled in.
void CDataExchange::Integer(QLineEdit* edit, int& member, std::optional<SRange> range) {
    m_fields.push_back({edit,
                        [edit, &member, range]() -> SReading {
                            bool ok = false;
                            // Conversion also fails for empty text, "3.5" and values too large for
                            // an int, so these report "not an integer" even when a range is set.
                            const int value = edit->text().trimmed().toInt(&ok);
                            if (!ok) return {kNotInteger, {}};
                            if (range && (value < range->minimum || value > range->maximum))
                                return {kIntegerOutOfRange.arg(range->minimum).arg(range->maximum), {}};
                            // Nothing is assigned yet: the parsed value is copied into the
                            // closure, and the variable changes only when the caller runs it.
                            return {{}, [&member, value] { member = value; }};
                        },
                        [edit, &member] { edit->setText(QString::number(member)); }});
}

template <class Real>
void CDataExchange::BindNumber(QLineEdit* edit, Real& member, std::optional<SRealRange> range, int digits) {
    m_fields.push_back({edit,
                        [edit, &member, range]() -> SReading {
                            bool ok = false;
                            // Parsed as a double for both types, so the range is checked before a
                            // float member rounds the value. QString converts in the C locale:
                            // "1.5" is read, "1,5" is refused.
                            const double value = edit->text().trimmed().toDouble(&ok);
                            if (!ok) return {kNotNumber, {}};
                            if (range && (value < range->minimum || value > range->maximum))
                                return {kNumberOutOfRange.arg(range->minimum).arg(range->maximum), {}};
                            return {{}, [&member, value] { member = static_cast<Real>(value); }};
                        },
                        [edit, &member, digits] { edit->setText(QString::number(member, 'g', digits)); }});
}

void CDataExchange::Number(QLineEdit* edit, float& member, std::optional<SRealRange> range) {
    // Fewer digits than for a double keep float rounding out of the edit: 0.1f shows as 0.1, where
    // 15 digits would show 0.100000001490116.
    BindNumber(edit, member, range, kFloatDigits);
}

void CDataExchange::Number(QLineEdit* edit, double& member, std::optional<SRealRange> range) {
    BindNumber(edit, member, range, kDoubleDigits);
}

// Accepts whatever is typed, the empty string included, so this field never stops a Read.
void CDataExchange::Text(QLineEdit* edit, std::string& member) {
    m_fields.push_back({edit,
                        [edit, &member]() -> SReading {
                            return {{}, [&member, text = edit->text().toStdString()] { member = text; }};
                        },
                        [edit, &member] { edit->setText(QString::fromStdString(member)); }});
}

// A nonzero member shows as ticked but is read back as 1, so a 5 written to the box returns as 1.
void CDataExchange::Check(QAbstractButton* box, int& member) {
    m_fields.push_back({box,
                        [box, &member]() -> SReading {
                            return {{}, [&member, on = box->isChecked()] { member = on ? 1 : 0; }};
                        },
                        [box, &member] { box->setChecked(member != 0); }});
}

// The member is the position of the ticked button in the group, from 0: the third of four gives 2.
// The first button stands for the group as the field's control; it may be null for an empty group,
// which is harmless because this reading has no error to report.
void CDataExchange::Radio(std::vector<QAbstractButton*> group, int& member) {
    QWidget* first = group.empty() ? nullptr : group.front();
    m_fields.push_back({first,
                        [group, &member]() -> SReading {
                            // Stays -1 when no button is ticked.
                            int ticked = -1;
                            for (size_t i = 0; i < group.size(); ++i)
                                if (group[i]->isChecked()) ticked = static_cast<int>(i);
                            return {{}, [&member, ticked] { member = ticked; }};
                        },
                        [group, &member] {
                            // Exclusive buttons cannot all be cleared while they stay exclusive.
                            for (size_t i = 0; i < group.size(); ++i) {
                                const bool exclusive = group[i]->autoExclusive();
                                group[i]->setAutoExclusive(false);
                                // A member outside the group, such as -1, matches no position and
                                // leaves the buttons unticked.
                                group[i]->setChecked(static_cast<int>(i) == member);
                                // Gives each button back its own setting, so clicking works as
                                // before.
                                group[i]->setAutoExclusive(exclusive);
                            }
                        }});
}

// Two passes: the first checks and collects, the second assigns. If the first field holds "7" and
// the second "abc", the first variable keeps its old value too. Only the first error is reported.
bool CDataExchange::Read() {
    std::vector<std::function<void()>> stores;
    for (const SField& field : m_fields) {
        SReading reading = field.read();
        if (!reading.error.isEmpty()) {
            Fail(field.control, reading.error);
            return false;
        }
        stores.push_back(std::move(reading.store));
    }
    for (const auto& store : stores) store();
    return true;
}

// Shows no message and moves no focus. A variable whose field is invalid keeps its value while the
// others are updated, so the result may mix old and new.
void CDataExchange::ReadWhatFits() {
    for (const SField& field : m_fields) {
        const SReading reading = field.read();
        if (reading.error.isEmpty()) reading.store();
    }
}

// Replaces what the controls show, including typed text that has not been read yet.
void CDataExchange::Write() {
    for (const SField& field : m_fields) field.write();
}

void CDataExchange::Fail(QWidget* control, const QString& message) {
    ShowMessageBox(m_dialog, message);
    control->setFocus();
    // The cast gives null for controls other than line edits, which get only the focus. Selecting
    // the text lets the next keystroke replace the rejected entry.
    if (auto* edit = qobject_cast<QLineEdit*>(control)) edit->selectAll();
}
