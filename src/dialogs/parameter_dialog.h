#pragma once
// The base of the small modal dialogs that ask for a command's values: labelled fields bound to
// members through the data exchange, OK and Cancel with their balls. OK reads every field; a bad
// value shows the standard message and keeps the dialog open.
#include <QDialog>
#include <map>
#include <string>
#include <vector>

#include "catalogue/parameters.h"
#include "platform/data_exchange.h"

class CSpinEdit;
class QAbstractButton;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QLineEdit;
class QRadioButton;
class QVBoxLayout;
struct STool;

class CParameterDialog : public QDialog {
    Q_OBJECT
public:
    void accept() override;

protected:
    CParameterDialog(const char* caption, QWidget* parent);

    // The fields of a tool's parameters are named after them; a parameter's radio buttons
    // "<parameter>-<choice>" (its position for a flag or an integer).
    QLineEdit* AddEdit(const QString& label, const SParam& param);
    // An integer field: its range what may be typed, its arrows stepping within the arrow range.
    QLineEdit* AddSpinEdit(const QString& label, const SParam& param);
    QComboBox* AddCombo(const QString& label, const SParam& param, const std::vector<const char*>& items);
    QCheckBox* AddCheck(const QString& text, const QString& name);
    std::vector<QAbstractButton*> AddRadios(const QString& title, const SParam& param,
                                            const std::vector<QString>& texts);
    // Radio buttons named as given, for a choice that is no parameter.
    std::vector<QAbstractButton*> AddRadios(const QString& title, const std::vector<QString>& names,
                                            const std::vector<QString>& texts);
    // The fields of dialogs that run no tool are named after their template ids ("edit1000",
    // "radio1003", ...).
    QLineEdit* AddEdit(const QString& label, int id);
    QComboBox* AddCombo(const QString& label, int id, const std::vector<const char*>& items);
    QCheckBox* AddCheck(const QString& text, int id);
    // Radio buttons in a titled frame (no frame when the title is empty), ids counting up from firstId.
    std::vector<QAbstractButton*> AddRadios(const QString& title, int firstId, const std::vector<QString>& texts);
    QVBoxLayout* Body() { return m_body; }
    CDataExchange& Exchange() { return m_exchange; }
    // After every field is made and bound: OK and Cancel below, the members into the fields.
    void Finish();
    // After OK has read the fields; false keeps the dialog open.
    virtual bool Accepted() { return true; }

private:
    QFormLayout* Form();

    QVBoxLayout* m_body;
    QFormLayout* m_form = nullptr;
    CDataExchange m_exchange;
};

// What a dialog asks a catalogue tool to run with.
struct SToolRequest {
    const STool* tool = nullptr;
    std::map<std::string, ParamValue> values;
};

// The dialogs of the commands that run a catalogue tool; their fields take the tool's ranges and
// open with its defaults.
class CToolDialog : public CParameterDialog {
    Q_OBJECT
public:
    virtual SToolRequest Request() const = 0;
    // After the dialog closes, by OK or Cancel: the values it keeps for its next use.
    virtual void RememberValues(CSettings& /*settings*/) const {}

protected:
    using CParameterDialog::CParameterDialog;
};

// Where the dialogs' fields open: the catalogue's defaults for this picture and these settings.
class CPresets {
public:
    CPresets(const CSettings& settings, const CPicture& picture) : m_settings(settings), m_picture(picture) {}
    int Integer(const SParam& param) const;
    double Real(const SParam& param) const;
    bool Flag(const SParam& param) const;
    ParamValue Value(const SParam& param) const;
    const CSettings& Settings() const { return m_settings; }
    const CPicture& Picture() const { return m_picture; }

private:
    const CSettings& m_settings;
    const CPicture& m_picture;
};

// The catalogue's tool of that name; a missing one is a fault of the program.
const STool& CatalogueTool(const char* name);
const SParam& CatalogueParam(const STool& tool, const char* name);
SRealRange RealRange(const SParam& param);
// A field's label with the range its parameter takes, so that the two never disagree: "Level [0 ... 255]".
QString RangeLabel(const QString& name, const SParam& param);
QString RangeLabel(const QString& name, SRange range);
