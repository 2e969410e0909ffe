/*
 * Turns the options a scanner reports into editable fields and runs the scan beside the interface.
 * BuildFields gets each field from MakeField; an edit goes through SetNumber or SetText to the
 * device, and AfterSet decides whether the fields must be built anew. accept starts a worker
 * thread, which posts the pages and then its end back to the interface thread as queued calls.
 * m_worker doubles as the running flag, staying joinable until OnScanEnded joins it, and m_percent
 * carries the progress between the threads.
 */
#include "acquire/scan_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/image_button.h"
#include "platform/message_box.h"

namespace {

constexpr const char* kCaption = "Scan";
constexpr const char* kShowAdvancedText = "Show advanced options";
constexpr const char* kAdvancedTitle = "Advanced";
constexpr int kProgressPollMs = 100;

QString UnitSuffix(SANE_Unit unit) {
    switch (unit) {
    case SANE_UNIT_PIXEL: return QStringLiteral(" px");
    case SANE_UNIT_BIT: return QStringLiteral(" bit");
    case SANE_UNIT_MM: return QStringLiteral(" mm");
    case SANE_UNIT_DPI: return QStringLiteral(" dpi");
    case SANE_UNIT_PERCENT: return QStringLiteral(" %");
    case SANE_UNIT_MICROSECOND: return QStringLiteral(" \u00b5s");
    default: return {};
    }
}

// Six significant digits drop the noise of fixed-point values: 215.899994 becomes "215.9". From a
// million up the 'g' format turns to exponents, 1000000 giving "1e+06".
QString NumberText(double value) { return QString::number(value, 'g', 6); }

}  // namespace

CScanDialog::CScanDialog(CSaneDevice& device, PageSink onPage, QWidget* parent)
    : QDialog(parent),
      m_device(device),
      m_on_page(std::move(onPage)),
      m_advanced(new QGroupBox(kAdvancedTitle, this)),
      m_show_advanced(new QCheckBox(kShowAdvancedText, this)),
      m_progress(new QProgressBar(this)),
      m_scan(new CImageButton(ButtonIcon::Ok, QStringLiteral("Scan"), this)),
      m_cancel(new CImageButton(ButtonIcon::Cancel, QStringLiteral("Cancel"), this)),
      m_progress_poll(new QTimer(this)) {
    setWindowTitle(kCaption);
    m_show_advanced->setObjectName(QStringLiteral("advanced"));
    m_basic_form = new QFormLayout;
    m_advanced_form = new QFormLayout(m_advanced);
    BuildFields();
    m_advanced->setVisible(false);
    connect(m_show_advanced, &QCheckBox::toggled, m_advanced, &QWidget::setVisible);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_scan->setDefault(true);
    connect(m_scan, &QPushButton::clicked, this, &CScanDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &CScanDialog::reject);
    // The worker must not touch the bar, a widget of the interface thread, so this timer carries
    // the number over.
    connect(m_progress_poll, &QTimer::timeout, this, [this] { m_progress->setValue(m_percent); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_progress, 1);
    buttons->addWidget(m_scan);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(m_basic_form);
    layout->addWidget(m_show_advanced);
    layout->addWidget(m_advanced);
    layout->addLayout(buttons);
    // The dialog keeps to its size hint, so it grows and shrinks as the advanced group is shown or
    // the fields are rebuilt.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

CScanDialog::~CScanDialog() {
    // Destroying a joinable std::thread ends the program, and the worker still uses this object.
    // The scan is asked to stop before the join waits for it.
    if (m_worker.joinable()) {
        m_device.Cancel();
        m_worker.join();
    }
}

void CScanDialog::BuildFields() {
    // The old fields may be the sender of the change that led here: they go once it has returned.
    for (QFormLayout* form : {m_basic_form, m_advanced_form})
        while (form->rowCount() > 0) {
            // takeRow hands the row over without deleting its widgets, where removeRow would
            // delete them at once.
            const QFormLayout::TakeRowResult row = form->takeRow(0);
            for (QLayoutItem* item : {row.labelItem, row.fieldItem}) {
                if (!item) continue;
                if (QWidget* widget = item->widget()) {
                    widget->hide();
                    // Until the event loop deletes it, the old field must neither send values to
                    // the device nor be found under the name its successor takes.
                    widget->disconnect(this);
                    widget->setObjectName({});
                    widget->deleteLater();
                }
                delete item;
            }
        }
    for (const SSaneOption& option : m_device.Options()) {
        QWidget* parentWidget = option.advanced ? static_cast<QWidget*>(m_advanced) : this;
        QWidget* field = MakeField(option, parentWidget);
        field->setObjectName(QString::fromStdString(option.name));
        (option.advanced ? m_advanced_form : m_basic_form)->addRow(QString::fromStdString(option.title), field);
    }
    m_show_advanced->setEnabled(m_advanced_form->rowCount() > 0);
}

// Picks the widget by what the option allows: check box, list, text line or number. The value is
// set before the signal is connected, so showing it sends nothing to the device, and each handler
// keeps its own copy of the option.
QWidget* CScanDialog::MakeField(const SSaneOption& option, QWidget* parent) {
    if (option.type == SANE_TYPE_BOOL) {
        auto* box = new QCheckBox(parent);
        box->setChecked(option.number != 0);
        connect(box, &QCheckBox::toggled, this, [this, option](bool on) { SetNumber(option, on); });
        return box;
    }
    if (!option.texts.empty() || !option.numbers.empty()) {
        auto* choices = new QComboBox(parent);
        for (const std::string& text : option.texts) choices->addItem(QString::fromStdString(text));
        for (const double number : option.numbers) choices->addItem(NumberText(number) + UnitSuffix(option.unit));
        const QString current = option.type == SANE_TYPE_STRING ? QString::fromStdString(option.text)
                                                                : NumberText(option.number) + UnitSuffix(option.unit);
        // findText gives -1 for a value that is not in the list; the first entry is shown then.
        choices->setCurrentIndex(std::max(0, choices->findText(current)));
        connect(choices, &QComboBox::currentIndexChanged, this, [this, option](int index) {
            if (index < 0) return;
            if (!option.texts.empty()) SetText(option, option.texts[size_t(index)]);
            else SetNumber(option, option.numbers[size_t(index)]);
        });
        return choices;
    }
    if (option.type == SANE_TYPE_STRING) {
        auto* edit = new QLineEdit(QString::fromStdString(option.text), parent);
        // editingFinished waits for Enter or the loss of focus, so half-typed text is not sent.
        connect(edit, &QLineEdit::editingFinished, this,
                [this, option, edit] { SetText(option, edit->text().toStdString()); });
        return edit;
    }
    auto* number = new QDoubleSpinBox(parent);
    // Decimals come first because range and value are rounded to them, and the range comes before
    // the value because the default maximum of 99.99 would cut 300 down.
    number->setDecimals(option.type == SANE_TYPE_FIXED ? 2 : 0);
    number->setRange(option.ranged ? option.minimum : -1e9, option.ranged ? option.maximum : 1e9);
    if (option.ranged && option.step > 0) number->setSingleStep(option.step);
    number->setSuffix(UnitSuffix(option.unit));
    number->setValue(option.number);
    connect(number, &QDoubleSpinBox::valueChanged, this, [this, option](double value) { SetNumber(option, value); });
    return number;
}

void CScanDialog::SetNumber(const SSaneOption& option, double value) {
    bool reload = false;
    const bool set = m_device.SetNumber(option, value, reload);
    AfterSet(set, reload);
}

void CScanDialog::SetText(const SSaneOption& option, const std::string& value) {
    bool reload = false;
    const bool set = m_device.SetText(option, value, reload);
    AfterSet(set, reload);
}

void CScanDialog::AfterSet(bool set, bool reload) {
    // A refused value shows the device's own again.
    if (reload || !set) BuildFields();
}

void CScanDialog::accept() {
    // Assigning to a joinable std::thread ends the program, so a second start must be turned away
    // here.
    if (IsScanning()) return;
    m_scan->setEnabled(false);
    m_percent = 0;
    m_progress_poll->start(kProgressPollMs);
    m_worker = std::thread([this] {
        const std::string error = m_device.Scan(m_percent, [this](std::unique_ptr<CPicture> page) {
            // A page still queued when the dialog goes is freed with its holder.
            auto holder = std::make_shared<std::unique_ptr<CPicture>>(std::move(page));
            QMetaObject::invokeMethod(
                this, [this, holder] { m_on_page(std::move(*holder)); }, Qt::QueuedConnection);
        });
        // Posted after the pages and to the same object, so it runs once they have been handed
        // over.
        QMetaObject::invokeMethod(
            this, [this, error] { OnScanEnded(error); }, Qt::QueuedConnection);
    });
}

void CScanDialog::reject() {
    if (IsScanning()) {
        m_cancel->setEnabled(false);
        m_device.Cancel();
        return;
    }
    QDialog::reject();
}

void CScanDialog::OnScanEnded(const std::string& error) {
    // Posting this call was the worker's last act, so the join is brief; IsScanning() is false
    // from here on.
    m_worker.join();
    m_progress_poll->stop();
    m_progress->setValue(m_percent);
    if (!error.empty()) ShowMessageBox(this, QString::fromStdString(error));
    // The base class versions close the dialog; this class's own accept would start another scan.
    // A cancelled scan closes as rejected, though pages already read have gone to m_on_page.
    if (m_device.WasCancelled()) QDialog::reject();
    else QDialog::accept();
}
