#pragma once
// One HTTP or HTTPS download into memory, without blocking the interface thread. Redirects are
// followed up to a limit, a server that sends nothing for too long and a body over the size cap end
// the transfer, and a status outside 2xx is an error.
#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <chrono>

struct CDownloadLimits {
    int max_redirects = 10;
    std::chrono::milliseconds stall_timeout = std::chrono::seconds(30);
    qint64 max_bytes = qint64(256) * 1024 * 1024;
};

enum class DownloadOutcome { Done, Aborted, Failed };

class CDownloadTransfer : public QObject {
    Q_OBJECT
public:
    explicit CDownloadTransfer(CDownloadLimits limits = {}, QObject* parent = nullptr);
    ~CDownloadTransfer() override;

    // The address as the user typed it; a missing scheme means http.
    void Start(const QString& address);
    // Ends a running transfer at once with Aborted.
    void Abort();
    bool IsRunning() const { return m_reply != nullptr; }

    const QByteArray& Data() const { return m_data; }
    const QString& Error() const { return m_error; }

signals:
    // Bytes received so far and the length the server announced (0 when it announced none).
    void Progress(qint64 received, qint64 announced);
    void Finished(DownloadOutcome outcome);

private:
    void OnReadyRead();
    void OnReplyFinished();
    void OnStalled();
    void Finish(DownloadOutcome outcome, const QString& error = {});
    QString ReplyError() const;

    CDownloadLimits m_limits;
    QNetworkAccessManager m_network;
    QPointer<QNetworkReply> m_reply;
    QTimer m_stall;
    QByteArray m_data;
    QString m_error;
};
