/*
 * Builds the common frame of the value dialogs and the helpers that turn catalogue parameters into
 * fields, labels and opening values. A derived constructor adds its fields from top to bottom,
 * binds them to members through Exchange() and then calls Finish, which adds the buttons and fills
 * the fields. Labelled fields collect in the form m_form points to, while check boxes and radio
 * groups go straight into m_body and end that form. On OK, accept reads the fields back into the
 * members before the derived class has its say in Accepted.
 */
#include "dialogs/parameter_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>
#include <stdexcept>

#include "catalogue/tools.h"
#include "platform/image_button.h"
#include "platform/spin_edit.h"

namespace {
constexpr const char* kOkText = "OK";
constexpr const char* kCancelText = "Cancel";
constexpr int kSpinArrowsWidth = 24;
// The title bar's icon and buttons, in lines of text: about one line's height each, with their
// spacing and the frame's margins. Title bars are usually bold.
constexpr int kTitleBarLines = 8;

QString ControlName(const char* kind, int id) { return QStringLiteral("%1%2").arg(QLatin1String(kind)).arg(id); }
}  // namespace

// m_body starts without a parent and becomes part of the dialog when Finish adds it to the main
// layout.
CParameterDialog::CParameterDialog(const char* caption, QWidget* parent)
    : QDialog(parent), m_body(new QVBoxLayout), m_exchange(this) {
    setWindowTitle(caption);
}

// A form takes its place in m_body when its first field arrives. Code that puts something else
// into the body has to clear m_form if labelled fields are to follow below it.
QFormLayout* CParameterDialog::Form() {
    // Consecutive labelled fields share one form, so their boxes line up.
    if (!m_form) {
        m_form = new QFormLayout;
        m_body->addLayout(m_form);
    }
    return m_form;
}

QLineEdit* CParameterDialog::AddEdit(const QString& label, const SParam& param) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QString::fromStdString(param.name));
    Form()->addRow(label, edit);
    return edit;
}

QLineEdit* CParameterDialog::AddEdit(const QString& label, int id) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(ControlName("edit", id));
    Form()->addRow(label, edit);
    return edit;
}

QLineEdit* CParameterDialog::AddSpinEdit(const QString& label, const SParam& param) {
    const SRange range = IntegerRange(param);
    auto* spin = new CSpinEdit(this);
    spin->SetSpinRange(ArrowRange(param));
    spin->Edit()->setObjectName(QString::fromStdString(param.name));
    // Wide enough for the range's longest number beside the arrows.
    const QString widest = QString::number(range.minimum).size() > QString::number(range.maximum).size()
                               ? QString::number(range.minimum)
                               : QString::number(range.maximum);
    // For a range of -255 to 255 the texts have 4 and 3 characters, so "-255" is measured. The two
    // extra digits are spare room.
    spin->setMinimumWidth(fontMetrics().horizontalAdvance(widest + QStringLiteral("00")) + kSpinArrowsWidth);
    Form()->addRow(label, spin);
    // The inner edit is returned because the data exchange binds to line edits; CColorizeDialog
    // reaches the widget around it through parentWidget().
    return spin->Edit();
}

QComboBox* CParameterDialog::AddCombo(const QString& label, const SParam& param,
                                      const std::vector<const char*>& items) {
    // The id 0 is a placeholder: the name "combo0" it produces is replaced on the next line.
    QComboBox* combo = AddCombo(label, 0, items);
    combo->setObjectName(QString::fromStdString(param.name));
    return combo;
}

QComboBox* CParameterDialog::AddCombo(const QString& label, int id, const std::vector<const char*>& items) {
    auto* combo = new QComboBox(this);
    combo->setObjectName(ControlName("combo", id));
    for (const char* item : items) combo->addItem(QString::fromLatin1(item));
    Form()->addRow(label, combo);
    return combo;
}

QCheckBox* CParameterDialog::AddCheck(const QString& text, const QString& name) {
    auto* box = new QCheckBox(text, this);
    box->setObjectName(name);
    m_body->addWidget(box);
    // Ends the current form, so that a labelled field added later starts a new one below this box
    // instead of joining the form above it.
    m_form = nullptr;
    return box;
}

QCheckBox* CParameterDialog::AddCheck(const QString& text, int id) { return AddCheck(text, ControlName("check", id)); }

std::vector<QAbstractButton*> CParameterDialog::AddRadios(const QString& title, const SParam& param,
                                                          const std::vector<QString>& texts) {
    std::vector<QString> names;
    for (size_t i = 0; i < texts.size(); ++i) {
        // With choices, there may be no more texts than choices, or at() throws. Without them the
        // position names the button, so the second button of a parameter "p" is "p-1".
        const QString choice =
            param.choices.empty() ? QString::number(i) : QString::fromLatin1(param.choices.at(i).name);
        names.push_back(QString::fromStdString(param.name) + QLatin1Char('-') + choice);
    }
    return AddRadios(title, names, texts);
}

std::vector<QAbstractButton*> CParameterDialog::AddRadios(const QString& title, int firstId,
                                                          const std::vector<QString>& texts) {
    std::vector<QString> names;
    // Three texts from firstId 1003 give "radio1003", "radio1004" and "radio1005".
    for (size_t i = 0; i < texts.size(); ++i) names.push_back(ControlName("radio", firstId + static_cast<int>(i)));
    return AddRadios(title, names, texts);
}

std::vector<QAbstractButton*> CParameterDialog::AddRadios(const QString& title, const std::vector<QString>& names,
                                                          const std::vector<QString>& texts) {
    // Each group gets a parent widget of its own, with or without a title, because Qt makes radio
    // buttons that share a parent exclude one another; two groups directly on the dialog would act
    // as one.
    QWidget* frame = title.isEmpty() ? new QWidget(this) : new QGroupBox(title, this);
    auto* column = new QVBoxLayout(frame);
    if (title.isEmpty()) column->setContentsMargins(0, 0, 0, 0);
    std::vector<QAbstractButton*> buttons;
    for (size_t i = 0; i < texts.size(); ++i) {
        auto* radio = new QRadioButton(texts[i], frame);
        radio->setObjectName(names.at(i));
        column->addWidget(radio);
        buttons.push_back(radio);
    }
    m_body->addWidget(frame);
    m_form = nullptr;
    return buttons;
}

// To be called once, as the last step of building: the dialog gets its only layout here, and the
// final Write covers the fields bound by then.
void CParameterDialog::Finish() {
    auto* ok = new CImageButton(ButtonIcon::Ok, kOkText, this);
    auto* cancel = new CImageButton(ButtonIcon::Cancel, kCancelText, this);
    ok->setObjectName(QStringLiteral("ok"));
    cancel->setObjectName(QStringLiteral("cancel"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(m_body);
    layout->addLayout(buttons);
    // Wide enough for the title bar to show the whole title beside the window's icon and buttons.
    QFont titleFont = font();
    titleFont.setBold(true);
    // A title 100 pixels wide with a line height of 16 needs 100 + 8 * 16 = 228 pixels.
    const int titleWidth =
        QFontMetrics(titleFont).horizontalAdvance(windowTitle()) + kTitleBarLines * fontMetrics().height();
    // The spacer has no height and serves just to hold the layout at least this wide.
    layout->addItem(new QSpacerItem(titleWidth, 0, QSizePolicy::Fixed, QSizePolicy::Minimum));
    // Ties the window to its size hint, so the user cannot resize it. A dialog that should be
    // resizable sets another constraint after Finish, as COptionsDialog does.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    m_exchange.Write();
}

void CParameterDialog::accept() {
    // The order matters: Accepted runs only after a successful Read, so an override finds the
    // bound members up to date. If either returns false, QDialog::accept is not reached and the
    // dialog stays open.
    if (m_exchange.Read() && Accepted()) QDialog::accept();
}

// Integer, Real and Flag each expect one held type, long, double or bool; std::get throws if the
// parameter's default is of another.
int CPresets::Integer(const SParam& param) const { return static_cast<int>(std::get<long>(Value(param))); }

double CPresets::Real(const SParam& param) const { return std::get<double>(Value(param)); }

bool CPresets::Flag(const SParam& param) const { return std::get<bool>(Value(param)); }

// Resolved afresh on each call; the settings and the picture are held by reference and must
// outlive this object.
ParamValue CPresets::Value(const SParam& param) const { return ResolveDefault(param, m_settings, m_picture); }

const STool& CatalogueTool(const char* name) {
    const STool* tool = FindTool(name);
    if (!tool) throw std::logic_error(std::string("no tool named ") + name);
    return *tool;
}

const SParam& CatalogueParam(const STool& tool, const char* name) {
    const SParam* param = tool.FindParam(name);
    if (!param) throw std::logic_error(tool.name + " has no parameter " + name);
    return *param;
}

SRealRange RealRange(const SParam& param) { return {param.min, param.max}; }

QString RangeLabel(const QString& name, const SParam& param) {
    // The limits come in as doubles, and a parameter that is not Real gets them back as long
    // before formatting, so 255.0 is formatted as the integer 255.
    const auto bound = [&param](double value) {
        const ParamValue held =
            param.kind == ParamKind::Real ? ParamValue(value) : ParamValue(static_cast<long>(value));
        return QString::fromStdString(FormatParamValue(param, held));
    };
    return QStringLiteral("%1 [%2 ... %3]").arg(name, bound(param.min), bound(param.max));
}

QString RangeLabel(const QString& name, SRange range) {
    return QStringLiteral("%1 [%2 ... %3]").arg(name).arg(range.minimum).arg(range.maximum);
}
