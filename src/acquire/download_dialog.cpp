/*
 * Runs one download inside a modal dialog. accept starts the transfer instead of closing, progress
 * goes to the status line, and OnFinished is where a started transfer closes the dialog. m_idle
 * tells whether a transfer is running and so decides what both buttons do; after an accepted
 * dialog the caller reads m_url, m_data and m_size.
 */
#include "acquire/download_dialog.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "platform/image_button.h"
#include "platform/message_box.h"

namespace {

constexpr const char* kCaption = "Download from URL";
constexpr const char* kConnectingText = "Connecting to site...";
constexpr const char* kAbortingText = "Aborting transfer...";
// The address edit and the status line are 183 dialog units wide, the edit 14 high.
constexpr int kFieldWidthUnits = 183;
constexpr int kEditHeightUnits = 14;

}  // namespace

CDownloadDialog::CDownloadDialog(QWidget* parent, CDownloadLimits limits)
    : QDialog(parent),
      m_url_edit(new QLineEdit(this)),
      m_status(new QLabel(this)),
      m_download(new CImageButton(ButtonIcon::Ok, QStringLiteral("Download"), this)),
      m_cancel(new CImageButton(ButtonIcon::Cancel, QStringLiteral("Cancel"), this)),
      m_transfer(limits) {
    setWindowTitle(kCaption);
    m_url_edit->setObjectName(QStringLiteral("url"));
    m_status->setObjectName(QStringLiteral("status"));
    const QFontMetrics metrics(font());
    // Four horizontal units make one average character: at 6 pixels per character, 183 units come
    // to 274 pixels.
    const int fieldWidth = kFieldWidthUnits * metrics.averageCharWidth() / 4;
    m_url_edit->setMinimumWidth(fieldWidth);
    m_url_edit->setMinimumHeight(kEditHeightUnits * metrics.height() / 8);
    m_status->setMinimumWidth(fieldWidth);
    m_download->setDefault(true);
    connect(m_download, &QPushButton::clicked, this, &CDownloadDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &CDownloadDialog::reject);
    connect(&m_transfer, &CDownloadTransfer::Progress, this, &CDownloadDialog::OnProgress);
    connect(&m_transfer, &CDownloadTransfer::Finished, this, &CDownloadDialog::OnFinished);

    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("URL"), this), 0, 0);
    fields->addWidget(m_url_edit, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("Status"), this), 1, 0);
    fields->addWidget(m_status, 1, 1);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_download);
    buttons->addWidget(m_cancel);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(fields, 1);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QString CDownloadDialog::StatusText() const { return m_status->text(); }

void CDownloadDialog::accept() {
    // Ignores a repeated request while a transfer is running.
    if (!m_idle) return;
    m_url = m_url_edit->text();
    if (m_url.isEmpty()) return;
    m_download->setEnabled(false);
    m_url_edit->setReadOnly(true);
    // The state must be set before Start: a refused address makes Start emit Finished before it
    // returns, and OnFinished sets m_idle back to true.
    m_idle = false;
    m_abort = false;
    m_data.clear();
    m_size = 0;
    m_status->setText(kConnectingText);
    m_transfer.Start(m_url);
}

void CDownloadDialog::reject() {
    if (m_idle) {
        QDialog::reject();
        return;
    }
    // Set before Abort, which emits Finished directly, so OnFinished closes the dialog before
    // Abort returns.
    m_abort = true;
    m_cancel->setEnabled(false);
    m_status->setText(kAbortingText);
    m_transfer.Abort();
}

void CDownloadDialog::OnProgress(qint64 received, qint64 announced) {
    // Shows received and announced bytes, such as 5000/20000; the second number is 0 when the
    // server gave no length.
    m_status->setText(QStringLiteral("%1/%2").arg(received).arg(announced));
}

void CDownloadDialog::OnFinished(DownloadOutcome outcome) {
    m_idle = true;
    if (m_abort || outcome == DownloadOutcome::Aborted) {
        QDialog::reject();
        return;
    }
    if (outcome == DownloadOutcome::Done) {
        m_data = m_transfer.Data();
        m_size = int(m_data.size());
        // The base class is named on purpose: this class's own accept would start another
        // download.
        QDialog::accept();
        return;
    }
    m_error = m_transfer.Error();
    // The message is shown while the dialog is still open; the dialog closes once it is dismissed.
    ShowMessageBox(this, m_error);
    QDialog::reject();
}
