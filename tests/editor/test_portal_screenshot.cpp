// The screenshot portal, answered by a stand-in portal on a private message bus.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "acquire/portal_screenshot.h"
#include "editor_support.h"

namespace {

// Picture, Declined and MissingFile each send a Response. Silent takes the call but sends no
// outcome, and Absent leaves the service name unregistered, so the call finds nobody to take it.
enum class PortalAnswer { Picture, Declined, MissingFile, Silent, Absent };

// Answers Screenshot the way the desktop's portal does: a request path at once, the outcome later
// as a Response signal on that path.
class CFakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Screenshot")
public:
    CFakePortal(QDBusConnection bus, PortalAnswer answer, QString uri)
        : m_bus(std::move(bus)), m_answer(answer), m_uri(std::move(uri)) {}

public slots:
    // QtDBus fills a trailing QDBusMessage parameter with the call itself and leaves it out of the
    // method's D-Bus signature. The slot needs it to learn the caller's unique bus name.
    QDBusObjectPath Screenshot(const QString&, const QVariantMap& options, const QDBusMessage& message) {
        // For a caller named ":1.42" with the token "abc" the path ends in "1_42/abc": mid(1)
        // drops the colon and dots become underscores. A caller can work out the same path
        // beforehand and listen there before it calls.
        const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/") +
                             message.service().mid(1).replace(QLatin1Char('.'), QLatin1Char('_')) + QLatin1Char('/') +
                             options.value(QStringLiteral("handle_token")).toString();
        // The delay lets the method's reply go out before the signal. With this as the timer's
        // context, a pending answer is dropped if the portal object is destroyed first.
        if (m_answer != PortalAnswer::Silent)
            QTimer::singleShot(10, this, [this, path] {
                QDBusMessage response = QDBusMessage::createSignal(
                    path, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
                // The code must go out as an unsigned integer, since a plain int would change the
                // signal's signature from "ua{sv}" to "ia{sv}".
                response << uint(m_answer == PortalAnswer::Declined ? 1 : 0)
                         << QVariantMap{{QStringLiteral("uri"), m_uri}};
                m_bus.send(response);
            });
        return QDBusObjectPath(path);
    }

private:
    QDBusConnection m_bus;
    PortalAnswer m_answer;
    QString m_uri;
};

}  // namespace

// Lets the enum travel through the QVariant that holds a test data column.
Q_DECLARE_METATYPE(PortalAnswer)

class CPortalScreenshotTest : public QObject {
    Q_OBJECT
    QProcess m_daemon;
    QString m_address;
    QTemporaryDir m_folder;

private slots:
    void initTestCase() {
        // The option --print-address=1 writes the address to standard output, where it is read
        // below, and --nofork keeps the daemon as this process's child, so that kill() reaches it.
        m_daemon.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1"});
        QVERIFY2(m_daemon.waitForReadyRead(10'000), "dbus-daemon did not start");
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        QVERIFY(!m_address.isEmpty());
    }
    void cleanupTestCase() {
        m_daemon.kill();
        m_daemon.waitForFinished();
    }

    void answers_data() {
        QTest::addColumn<PortalAnswer>("answer");
        QTest::addColumn<QString>("error");
        QTest::newRow("picture") << PortalAnswer::Picture << "";
        QTest::newRow("declined") << PortalAnswer::Declined << "The screenshot was cancelled or refused.";
        QTest::newRow("file gone") << PortalAnswer::MissingFile << "The screenshot the portal made cannot be read";
        QTest::newRow("no answer") << PortalAnswer::Silent << "The screenshot portal did not answer in time.";
        QTest::newRow("no portal") << PortalAnswer::Absent << "No screenshot portal answered";
    }
    void answers() {
        QFETCH(PortalAnswer, answer);
        QFETCH(QString, error);
        // Connection names are shared by the whole process, and connecting under a name in use
        // returns the old connection. The counter gives each row a fresh pair, such as "portal2"
        // and "program2".
        static int connections = 0;
        ++connections;
        QDBusConnection portalBus =
            QDBusConnection::connectToBus(m_address, QStringLiteral("portal%1").arg(connections));
        QDBusConnection programBus =
            QDBusConnection::connectToBus(m_address, QStringLiteral("program%1").arg(connections));
        QVERIFY(portalBus.isConnected() && programBus.isConnected());

        const QString file = m_folder.filePath(QStringLiteral("screen%1.png").arg(connections));
        QImage screen(64, 48, QImage::Format_RGB32);
        screen.fill(QColor(10, 200, 30));
        QVERIFY(screen.save(file));
        // For MissingFile the portal reports success with the address of a file that was not
        // written.
        const QString uri = QUrl::fromLocalFile(answer == PortalAnswer::MissingFile ? file + "-gone" : file).toString();

        CFakePortal portal(portalBus, answer, uri);
        if (answer != PortalAnswer::Absent) {
            QVERIFY(portalBus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
            QVERIFY(portalBus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                                             QDBusConnection::ExportAllSlots));
        }

        QString told;
        // The fake portal lives in this same thread, so its slot and its 10 ms timer run only
        // while Take processes events. The Silent row uses up the 2000 ms.
        const QImage taken = CPortalScreenshot(programBus).Take(told, 2'000);
        if (error.isEmpty()) {
            QVERIFY2(told.isEmpty(), qPrintable(told));
            QCOMPARE(taken.size(), QSize(64, 48));
            QCOMPARE(QColor(taken.pixel(5, 5)), QColor(10, 200, 30));
        } else {
            // Failures are matched by their beginning, which leaves room for details after it.
            QVERIFY(taken.isNull());
            QVERIFY2(told.startsWith(error), qPrintable(told));
        }
        portalBus.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
        QDBusConnection::disconnectFromBus(portalBus.name());
        QDBusConnection::disconnectFromBus(programBus.name());
    }
};

KESTRIX_EDITOR_TEST(CPortalScreenshotTest)
#include "test_portal_screenshot.moc"
