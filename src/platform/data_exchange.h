#pragma once
// A dialog's fields bound to its members. Read() takes every field in template order and checks it;
// the first field that fails shows the standard message, gets the focus, and no member changes.
// Write() puts the members into the fields.
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/save_options.h"

class QAbstractButton;
class QLineEdit;
class QWidget;

struct SRealRange {
    double minimum;
    double maximum;
};

class CDataExchange {
public:
    explicit CDataExchange(QWidget* dialog);

    // Whole numbers; the range, when given, is what the field accepts.
    void Integer(QLineEdit* edit, int& member, std::optional<SRange> range = std::nullopt);
    void Number(QLineEdit* edit, float& member, std::optional<SRealRange> range = std::nullopt);
    void Number(QLineEdit* edit, double& member, std::optional<SRealRange> range = std::nullopt);
    void Text(QLineEdit* edit, std::string& member);
    // A check box as 0 or 1.
    void Check(QAbstractButton* box, int& member);
    // The index of the ticked button of a group, -1 when none is ticked.
    void Radio(std::vector<QAbstractButton*> group, int& member);

    bool Read();
    // Takes every field whose text fits and leaves the others' members as they were, without a
    // message: what a dialog closed without confirming still remembers.
    void ReadWhatFits();
    void Write();

private:
    // A field's reading: the message when the text does not fit, otherwise the store into the member.
    struct SReading {
        QString error;
        std::function<void()> store;
    };
    struct SField {
        QWidget* control;
        std::function<SReading()> read;
        std::function<void()> write;
    };

    template <class Real>
    void BindNumber(QLineEdit* edit, Real& member, std::optional<SRealRange> range, int digits);
    void Fail(QWidget* control, const QString& message);

    QWidget* m_dialog;
    std::vector<SField> m_fields;
};
