#pragma once
// CDownloadDialog: takes a web address, downloads it while showing the progress, and ends with OK
// only after a completed transfer. Cancel, Escape and the close box abort a running transfer at once.
#include <QByteArray>
#include <QDialog>
#include <QString>

#include "acquire/download_transfer.h"

class QLabel;
class QLineEdit;
class QPushButton;

class CDownloadDialog : public QDialog {
    Q_OBJECT
public:
    explicit CDownloadDialog(QWidget* parent = nullptr, CDownloadLimits limits = {});

    QString m_url;
    QByteArray m_data;
    int m_size = 0;

    QString StatusText() const;

public slots:
    void accept() override;  // "Download"
    void reject() override;  // Cancel, Escape, the close box

private:
    void OnProgress(qint64 received, qint64 announced);
    void OnFinished(DownloadOutcome outcome);

    QLineEdit* m_url_edit;
    QLabel* m_status;
    QPushButton* m_download;
    QPushButton* m_cancel;
    CDownloadTransfer m_transfer;
    bool m_abort = false;
    bool m_idle = true;
    QString m_error;
};
