#pragma once
// A tiny HTTP server on 127.0.0.1 for the download tests: each path answers with a fixed status,
// headers and body, or sends part of its body and then holds the connection open without a word.
// With a certificate it speaks HTTPS.
#include <QByteArray>
#include <QHostAddress>
#include <QMap>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

struct CHttpAnswer {
    QByteArray status = "200 OK";
    QByteArray headers;  // extra header lines, each ending in \r\n
    QByteArray body;
    // Sends this many bytes of the body (and the full Content-Length) and then nothing more; -1 sends it all.
    qsizetype hold_after = -1;
    // Sends the status line and one header line, and then nothing more.
    bool headers_unfinished = false;
};

class CLocalHttpServer : public QTcpServer {
public:
    CLocalHttpServer() {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Answer(socket); });
            }
        });
    }
    void Add(const QString& path, CHttpAnswer answer) { m_answers[path] = std::move(answer); }
    void UseTls(QSslCertificate certificate, QSslKey key) {
        m_certificate = std::move(certificate);
        m_key = std::move(key);
    }
    QString Url(const QString& path) const {
        return QStringLiteral("%1://127.0.0.1:%2%3")
            .arg(m_certificate.isNull() ? "http" : "https")
            .arg(serverPort())
            .arg(path);
    }
    int Requests() const { return m_requests; }

protected:
    void incomingConnection(qintptr descriptor) override {
        if (m_certificate.isNull()) return QTcpServer::incomingConnection(descriptor);
        auto* socket = new QSslSocket(this);
        socket->setSocketDescriptor(descriptor);
        socket->setLocalCertificate(m_certificate);
        socket->setPrivateKey(m_key);
        socket->startServerEncryption();
        addPendingConnection(socket);
    }

private:
    void Answer(QTcpSocket* socket) {
        QByteArray& request = m_pending[socket];
        request += socket->readAll();
        if (!request.contains("\r\n\r\n")) return;
        ++m_requests;
        const QString path = QString::fromLatin1(request.split(' ').value(1));
        request.clear();
        const auto found = m_answers.constFind(path);
        const CHttpAnswer answer = found != m_answers.constEnd() ? *found : CHttpAnswer{"404 Not Found", {}, "none"};
        if (answer.headers_unfinished) {
            socket->write("HTTP/1.1 " + answer.status + "\r\nX-Filler: 1\r\n");
            socket->flush();
            return;
        }
        QByteArray reply = "HTTP/1.1 " + answer.status +
                           "\r\nContent-Length: " + QByteArray::number(answer.body.size()) + "\r\n" + answer.headers +
                           "\r\n";
        reply += answer.hold_after < 0 ? answer.body : answer.body.left(answer.hold_after);
        socket->write(reply);
        socket->flush();
    }

    QMap<QString, CHttpAnswer> m_answers;
    QMap<QTcpSocket*, QByteArray> m_pending;
    int m_requests = 0;
    QSslCertificate m_certificate;
    QSslKey m_key;
};
