/*
 * Downloads one http or https address into memory with limits on size, redirects and silence.
 * Start sends the request, OnReadyRead moves arriving bytes into m_data, and OnReplyFinished
 * judges the result. Success, failure, stall and abort all end in Finish, which clears m_reply and
 * emits Finished. A null m_reply therefore means that no transfer is running, and the handlers
 * test it before they go on.
 */
#include "acquire/download_transfer.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <algorithm>

namespace {

constexpr const char* kAgentName = "Kestrix";
constexpr qint64 kReadBufferBytes = 1024 * 1024;
constexpr const char* kConnectFailedText = "cannot connect to remote server";
constexpr const char* kReadFailedText = "An error occurred while downloading the file";
constexpr const char* kSchemeText = "Only http and https addresses can be downloaded";
constexpr const char* kStatusText = "The server answered %1 %2";
constexpr const char* kStalledText = "The server sent nothing for %1 seconds";
constexpr const char* kNoAnswerText = "The server sent no complete answer within %1 seconds";
constexpr const char* kRedirectSchemeText = "The server redirected to %1, which is not an http or https address";
constexpr const char* kUnpackText =
    "The server's compressed answer could not be unpacked: it is damaged or unpacks to far more than was sent";
constexpr const char* kTooLargeText = "The picture is larger than %1 MB";
constexpr const char* kRedirectsText = "The address was redirected more than %1 times";
constexpr const char* kInsecureRedirectText = "The address was redirected from https to plain http";

// Errors that mean no connection was established; other errors get the general download message.
bool IsConnectError(QNetworkReply::NetworkError error) {
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError: return true;
    default: return false;
    }
}

}  // namespace

CDownloadTransfer::CDownloadTransfer(CDownloadLimits limits, QObject* parent) : QObject(parent), m_limits(limits) {
    m_stall.setSingleShot(true);
    connect(&m_stall, &QTimer::timeout, this, &CDownloadTransfer::OnStalled);
}

CDownloadTransfer::~CDownloadTransfer() {
    if (m_reply) {
        // Disconnects first because abort emits finished, which would otherwise call back into an
        // object being destroyed.
        m_reply->disconnect(this);
        m_reply->abort();
        delete m_reply;
    }
}

void CDownloadTransfer::Start(const QString& address) {
    m_data.clear();
    m_error.clear();
    // Accepts addresses as people type them: a host name without a scheme gets http.
    const QUrl url = QUrl::fromUserInput(address.trimmed());
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
        // Emits Finished before Start returns, so callers must be ready for it by then.
        Finish(DownloadOutcome::Failed, kSchemeText);
        return;
    }
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, kAgentName);
    request.setRawHeader("Accept", "*/*");
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // Redirects from https down to plain http are refused.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(m_limits.max_redirects);
    // Start expects no transfer to be running, as this overwrites the pointer to the current
    // reply.
    m_reply = m_network.get(request);
    // Qt holds at most this much of the body that has not been read yet.
    m_reply->setReadBufferSize(kReadBufferBytes);
    connect(m_reply, &QNetworkReply::readyRead, this, &CDownloadTransfer::OnReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &CDownloadTransfer::OnReplyFinished);
    // A redirect is a sign of life and restarts the silence timer, just as received data does.
    connect(m_reply, &QNetworkReply::redirected, this, [this] { m_stall.start(m_limits.stall_timeout); });
    m_stall.start(m_limits.stall_timeout);
}

void CDownloadTransfer::Abort() {
    if (m_reply) Finish(DownloadOutcome::Aborted);
}

void CDownloadTransfer::OnReadyRead() {
    if (!m_reply) return;
    m_stall.start(m_limits.stall_timeout);
    const qint64 available = m_reply->bytesAvailable();
    // Zero when the server announced no length; the check on the bytes actually received then sets
    // the limit alone.
    const qint64 announced = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    // Tested before the buffer grows. With a limit of 10 MB, an announced 12 MB fails at once, and
    // so do 9 MB held with 2 MB waiting.
    if (announced > m_limits.max_bytes || m_data.size() + available > m_limits.max_bytes) {
        Finish(DownloadOutcome::Failed, QString(kTooLargeText).arg(m_limits.max_bytes / (1024 * 1024)));
        return;
    }
    // The body goes straight into the one buffer, sized once when the server announced its length.
    if (announced > m_data.capacity()) m_data.reserve(announced);
    const qsizetype held = m_data.size();
    m_data.resize(held + available);
    const qint64 read = m_reply->read(m_data.data() + held, available);
    // Cuts the buffer back to what was really read; an error returns -1, which counts as nothing.
    m_data.resize(held + std::max<qint64>(read, 0));
    // Comes last because a listener may call Abort here, which empties m_data and clears m_reply.
    emit Progress(m_data.size(), announced);
}

void CDownloadTransfer::OnReplyFinished() {
    if (!m_reply) return;
    // Collects the bytes still waiting in the reply. This can itself end the transfer, for
    // instance over the size limit, hence the second test of m_reply.
    OnReadyRead();
    if (!m_reply) return;
    // Must run before Finish, which lets go of the reply that the text is drawn from.
    const QString error = ReplyError();
    Finish(error.isEmpty() ? DownloadOutcome::Done : DownloadOutcome::Failed, error);
}

// Goes from the most specific cause to the most general, so a refused redirect or a damaged body
// is named before the bare status or Qt's own error text. An empty result means success.
QString CDownloadTransfer::ReplyError() const {
    const QNetworkReply::NetworkError error = m_reply->error();
    if (error == QNetworkReply::TooManyRedirectsError) return QString(kRedirectsText).arg(m_limits.max_redirects);
    if (error == QNetworkReply::InsecureRedirectError) return kInsecureRedirectText;
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Qt follows redirects itself and leaves the ones it refuses with their Location header.
    const QUrl target = QUrl::fromEncoded(m_reply->rawHeader("Location"));
    const bool redirect = status.toInt() >= 300 && status.toInt() <= 399;
    if (redirect && target.isValid()) {
        // A Location may be relative; resolved against the current address, it keeps that scheme
        // and is not mistaken for a foreign one.
        const QUrl resolved = m_reply->url().resolved(target);
        if (resolved.scheme() != QLatin1String("http") && resolved.scheme() != QLatin1String("https"))
            return QString(kRedirectSchemeText).arg(resolved.toDisplayString());
    }
    // Qt unpacks a compressed body itself and names no cause when it gives up.
    if (m_reply->errorString().startsWith(QLatin1String("Decompression failed"))) return kUnpackText;
    // The status is missing when no HTTP answer came; the network error below then decides.
    if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299))
        return QString(kStatusText)
            .arg(status.toInt())
            .arg(m_reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
    if (error == QNetworkReply::NoError) return {};
    const QString text = IsConnectError(error) ? kConnectFailedText : kReadFailedText;
    return text + QStringLiteral("\n") + m_reply->errorString();
}

void CDownloadTransfer::OnStalled() {
    // Whole seconds, rounded down: 1500 ms is reported as 1.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(m_limits.stall_timeout).count();
    // Until its headers are complete a server may be sending without end: nothing arrives here.
    const bool answered = m_reply && m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    Finish(DownloadOutcome::Failed, QString(answered ? kStalledText : kNoAnswerText).arg(seconds));
}

void CDownloadTransfer::Finish(DownloadOutcome outcome, const QString& error) {
    m_stall.stop();
    if (QNetworkReply* reply = m_reply) {
        // Cleared before abort, so that nothing called from here on takes the old reply for a
        // running transfer.
        m_reply = nullptr;
        reply->disconnect(this);
        reply->abort();
        // Deletion is deferred because Finish may be running inside one of the reply's own
        // signals.
        reply->deleteLater();
    }
    if (outcome != DownloadOutcome::Done) m_data = QByteArray();  // gives the memory back
    m_error = error;
    // Emitted last, when data, error and m_reply are final, so a listener can read the result or
    // start again.
    emit Finished(outcome);
}
