/*
 * Takes a screenshot with a D-Bus call whose real answer arrives separately, as a Response signal.
 * Take subscribes to that signal, sends the call and runs a local event loop until the signal, a
 * call error or the time limit ends it. The results name an image file, which is then loaded and
 * returned.
 */
#include "acquire/portal_screenshot.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QEventLoop>
#include <QTimer>
#include <QUrl>
#include <QUuid>
#include <QVariantMap>

namespace {
const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kScreenshotInterface = QStringLiteral("org.freedesktop.portal.Screenshot");
const QString kRequestInterface = QStringLiteral("org.freedesktop.portal.Request");

const QString kNoPortalText = QStringLiteral("No screenshot portal answered: %1");
const QString kDeclinedText = QStringLiteral("The screenshot was cancelled or refused.");
const QString kTimedOutText = QStringLiteral("The screenshot portal did not answer in time.");
const QString kUnreadableText = QStringLiteral("The screenshot the portal made cannot be read: %1");

// The portal's answer to one request.
class CResponseCatcher : public QObject {
    Q_OBJECT
public:
    // Tells an answer from a timeout: m_response is 0 before an answer as well as after a
    // successful one.
    bool m_answered = false;
    uint m_response = 0;
    QVariantMap m_results;
    QEventLoop* m_loop = nullptr;

public slots:
    // The connection is made by name at run time, so the name and parameter types must match the
    // SLOT text in Take.
    void Response(uint response, const QVariantMap& results) {
        m_answered = true;
        m_response = response;
        m_results = results;
        if (m_loop) m_loop->quit();
    }
};
}  // namespace

CPortalScreenshot::CPortalScreenshot(QDBusConnection bus) : m_bus(std::move(bus)) {}

// The portal answers on a path made of the caller's unique name and a token the caller chooses,
// so the signal can be subscribed to before the call is made and no answer is missed.
QString CPortalScreenshot::RequestPath(const QString& token) const {
    QString sender = m_bus.baseService();
    // A unique name such as :1.42 becomes 1_42, as an object path allows neither colons nor dots
    // within an element.
    sender.remove(0, 1).replace(QLatin1Char('.'), QLatin1Char('_'));
    return kPortalPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
}

QImage CPortalScreenshot::Take(QString& error, int timeoutMs) {
    if (!m_bus.isConnected()) {
        error = kNoPortalText.arg(QStringLiteral("there is no session bus."));
        return {};
    }
    // Id128 gives hexadecimal digits without braces or hyphens, which an object path would not
    // allow. A fresh token for each call keeps a late answer to an earlier request away from this
    // one.
    const QString token = QStringLiteral("kestrix") + QUuid::createUuid().toString(QUuid::Id128);
    QEventLoop loop;
    CResponseCatcher catcher;
    catcher.m_loop = &loop;
    m_bus.connect(kPortalService, RequestPath(token), kRequestInterface, QStringLiteral("Response"), &catcher,
                  SLOT(Response(uint, QVariantMap)));

    QDBusMessage call =
        QDBusMessage::createMethodCall(kPortalService, kPortalPath, kScreenshotInterface, QStringLiteral("Screenshot"));
    call << QString() << QVariantMap{{QStringLiteral("handle_token"), token}, {QStringLiteral("interactive"), false}};
    QDBusPendingCallWatcher watcher(m_bus.asyncCall(call, timeoutMs));
    // A successful reply only means that the request was accepted, so the loop goes on waiting for
    // Response; an error means none will follow.
    QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, [&] {
        if (watcher.isError()) loop.quit();
    });
    // Covers an accepted request that is never answered. With the loop as its context, the timer
    // does nothing once the loop is gone.
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    // A quit before exec has no effect, so an answer that is already here must keep the loop from
    // starting.
    if (!catcher.m_answered) loop.exec();
    m_bus.disconnect(kPortalService, RequestPath(token), kRequestInterface, QStringLiteral("Response"), &catcher,
                     SLOT(Response(uint, QVariantMap)));

    // Checked before the timeout, so that a failed call is reported with the bus's own message.
    if (watcher.isError()) {
        error = kNoPortalText.arg(watcher.error().message());
        return {};
    }
    if (!catcher.m_answered) {
        error = kTimedOutText;
        return {};
    }
    if (catcher.m_response != 0) {
        error = kDeclinedText;
        return {};
    }
    const QUrl uri(catcher.m_results.value(QStringLiteral("uri")).toString());
    QImage image;
    if (!uri.isLocalFile() || !image.load(uri.toLocalFile())) {
        error = kUnreadableText.arg(uri.toDisplayString());
        return {};
    }
    return image;
}

#include "portal_screenshot.moc"
