// Download from a web address against a local server: formats by extension and by content, HTTPS, frames,
// redirects, errors, a stalled server, a body too large and Cancel in the middle of a transfer.
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSslConfiguration>
#include <QtTest>

#include "acquire/acquire_commands.h"
#include "acquire/download_dialog.h"
#include "acquire/downloaded_picture.h"
#include "editor_support.h"
#include "kit/codecs/picture_files.h"
#include "local_http_server.h"
#include "platform/child_frame.h"
#include "platform/doc_template.h"

namespace {

// One picture goes through EncodePicture, several through EncodePictures. A failure gives an empty
// array, which the server would then send as an empty body.
QByteArray Encoded(std::vector<CPicture*> frames, int format) {
    CMemoryFile file;
    if (frames.size() == 1 ? !EncodePicture(*frames[0], file, format) : !EncodePictures(file, frames, format, true))
        return {};
    const std::vector<uint8_t> bytes = file.TakeData();
    // This QByteArray constructor copies the bytes, so the result stays valid once the vector is
    // gone.
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

// Red grows by 9 a column and green by 5 a row, so each pixel tells its place: (3, 4) has red 27
// and green 20. Red would wrap round at column 29 (261 becomes 5), beyond the widths used here.
CPicture Gradient(uint32_t width, uint32_t height, uint32_t bpp = 24) {
    CPicture picture(width, height, bpp);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            picture.SetPixelColor(long(x), long(y), RGB(uint8_t(x * 9), uint8_t(y * 5), 200));
    return picture;
}

// Types the address into the next download dialog and starts the transfer.
void DownloadWhenShown(const QString& url) {
    // The address is captured by value because the handler runs after this function has returned.
    // Accepting the dialog starts the transfer and does not close it yet.
    WhenShown<CDownloadDialog>([url](CDownloadDialog& dialog) {
        dialog.findChild<QLineEdit*>(QStringLiteral("url"))->setText(url);
        dialog.accept();
    });
}

// A certificate for 127.0.0.1 and its key, made afresh in the folder.
bool MakeCertificate(const QString& folder, QSslCertificate& certificate, QSslKey& key) {
    const QString certificateFile = folder + "/server.crt", keyFile = folder + "/server.key";
    QProcess openssl;
    QDir().mkpath(folder);
    // The certificate is self-signed, so it can later be added as its own issuer. It names the IP
    // address as a subject alternative name because the test connects by address, and -nodes
    // leaves the key without a passphrase, so QSslKey can read it directly.
    openssl.start("openssl", {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                              "-days", "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                              "-keyout", keyFile, "-out", certificateFile});
    // The wait also fails when openssl cannot be started, so a machine without the tool gets false
    // here and the calling test fails at its QVERIFY.
    if (!openssl.waitForFinished(30'000) || openssl.exitCode() != 0) return false;
    QFile certificateBytes(certificateFile), keyBytes(keyFile);
    if (!certificateBytes.open(QIODevice::ReadOnly) || !keyBytes.open(QIODevice::ReadOnly)) return false;
    certificate = QSslCertificate(certificateBytes.readAll());
    key = QSslKey(keyBytes.readAll(), QSsl::Ec);
    // Qt reports unreadable certificate or key data as a null object, so both are checked before
    // the server uses them.
    return !certificate.isNull() && !key.isNull();
}

// count zero bytes packed by gzip: a body that unpacks to thousands of times its size.
QByteArray GzipOfZeros(qsizetype count) {
    QProcess gzip;
    gzip.start("gzip", {"-c"});
    if (!gzip.waitForStarted()) return {};
    QByteArray packed;
    const QByteArray block(1 << 20, '\0');
    // The input goes in blocks of 1 MiB, so a count that is no multiple of that is rounded up.
    for (qsizetype sent = 0; sent < count; sent += block.size()) {
        gzip.write(block);
        // Each block is written out before the next is queued, and the output is collected on the
        // way, so the unpacked data never piles up in memory.
        while (gzip.bytesToWrite() > 0) {
            gzip.waitForBytesWritten(1000);
            packed += gzip.readAllStandardOutput();
        }
    }
    // Closing the input tells gzip that the data has ended; without it gzip would wait for more
    // and not finish its stream. What it writes last is picked up by the final read.
    gzip.closeWriteChannel();
    gzip.waitForFinished();
    return packed + gzip.readAllStandardOutput();
}

// Answers the next message box with OK and keeps its text.
void KeepNextMessage(QString& text) {
    // The caller's string is captured by reference and is filled only when the box appears, so it
    // must live until then.
    WhenShown<QMessageBox>([&text](QMessageBox& box) {
        text = box.text();
        box.accept();
    });
}

}  // namespace

class CDownloadTest : public CEditorFixture {
    Q_OBJECT
    std::unique_ptr<CLocalHttpServer> m_server;

    std::vector<CPictureDocument*> Documents() {
        std::vector<CPictureDocument*> docs;
        for (CChildFrame* frame : m_app->Template()->Frames()) docs.push_back(&frame->Document());
        return docs;
    }
    // Runs the dialog with its own limits on the address; the dialog's result.
    int RunDialog(const QString& url, CDownloadLimits limits, QString* message = nullptr) {
        // The dialog is built directly, not through the command, so that a test can pass short
        // time limits and small sizes.
        CDownloadDialog dialog(&Frame(), limits);
        QString told;
        KeepNextMessage(told);
        // exec() blocks, so the typing is queued beforehand and runs from the dialog's own event
        // loop.
        QTimer::singleShot(0, &dialog, [&] {
            dialog.findChild<QLineEdit*>(QStringLiteral("url"))->setText(url);
            dialog.accept();
        });
        const int result = dialog.exec();
        if (message) *message = told;
        return result;
    }

private slots:
    void init() {
        // This slot hides the fixture's own init, so the fixture's has to be called by hand;
        // cleanup undoes the two steps in reverse order. Each test, and each data row, gets a new
        // server with no answers and a request count of 0.
        CEditorFixture::init();
        m_server = std::make_unique<CLocalHttpServer>();
    }
    void cleanup() {
        m_server.reset();
        CEditorFixture::cleanup();
    }

    void formatComesFromThePathsExtensionOrTheContent_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("format");
        QTest::newRow("upper case") << "http://h/img/aFlower.JPG" << int(FORMAT_JPG);
        // Only the path decides: neither big.gif in the query nor x.bmp in the fragment counts.
        QTest::newRow("query and fragment") << "http://h/a.png?size=big.gif#x.bmp" << int(FORMAT_PNG);
        QTest::newRow("no extension") << "http://h/picture" << int(FORMAT_UNKNOWN);
        // The extension is looked for in the last part of the path, so the dot in v1.2 does not
        // make one.
        QTest::newRow("dot in a folder") << "https://h/v1.2/picture" << int(FORMAT_UNKNOWN);
        // An extension that is no picture format gives FORMAT_UNKNOWN, the same as having none,
        // and the .jpg in the query does not help.
        QTest::newRow("script") << "http://h/show.php?id=4.jpg" << int(FORMAT_UNKNOWN);
    }
    void formatComesFromThePathsExtensionOrTheContent() {
        QFETCH(QString, address);
        QFETCH(int, format);
        QCOMPARE(DownloadFormatOf(address), format);
    }

    void picturesByExtensionWithoutExtensionAndAfterARedirect() {
        CPicture picture = Gradient(20, 10);
        const QByteArray png = Encoded({&picture}, FORMAT_PNG);
        m_server->Add("/flower.PNG", {"200 OK", "Content-Type: image/png\r\n", png});
        m_server->Add("/pictures/flower", {"200 OK", {}, png});
        // The server looks up the request target whole, query included, so the address redirected
        // to needs its own entry beside /pictures/flower.
        m_server->Add("/moved", {"302 Found", "Location: /pictures/flower?x=1\r\n", {}});
        m_server->Add("/pictures/flower?x=1", {"200 OK", {}, png});
        for (const QString path : {"/flower.PNG", "/pictures/flower", "/moved"}) {
            DownloadWhenShown(m_server->Url(path));
            Trigger(ID_DOWNLOAD);
            const std::vector<CPictureDocument*> docs = Documents();
            QVERIFY2(!docs.empty(), qPrintable(path));
            const CPictureDocument* doc = docs.back();
            // The title is the address that was typed: after the redirect it still ends in /moved,
            // not in the address that delivered the picture.
            QCOMPARE(QString::fromStdString(doc->GetTitle()), m_server->Url(path));
            QCOMPARE(doc->GetPicture()->GetWidth(), 20u);
            const RGBQUAD pixel = doc->GetPicture()->GetPixelColor(3, 4, false);
            QCOMPARE(int(pixel.rgbRed), 27);
            QCOMPARE(int(pixel.rgbGreen), 20);
        }
        QCOMPARE(Documents().size(), size_t(3));
    }

    void httpsChecksTheServersCertificate() {
        QSslCertificate certificate;
        QSslKey key;
        QVERIFY(MakeCertificate(QString::fromStdString(*m_folder / "tls"), certificate, key));
        // Url() gives https only once the certificate is set, so this must come before the
        // addresses are made.
        m_server->UseTls(certificate, key);
        CPicture picture = Gradient(20, 10);
        m_server->Add("/flower.png", {"200 OK", {}, Encoded({&picture}, FORMAT_PNG)});

        // A certificate nobody vouches for ends the transfer before a byte of the body is taken.
        QString told;
        KeepNextMessage(told);
        DownloadWhenShown(m_server->Url("/flower.png"));
        Trigger(ID_DOWNLOAD);
        QVERIFY2(told.startsWith("cannot connect to remote server"), qPrintable(told));
        QVERIFY(Documents().empty());

        // Once its issuer is trusted, the same address gives the picture.
        const QSslConfiguration before = QSslConfiguration::defaultConfiguration();
        // The default configuration holds for the whole process, so it is put back straight after
        // the transfer, before any check that could leave the test early.
        QSslConfiguration trusting = before;
        trusting.addCaCertificate(certificate);
        QSslConfiguration::setDefaultConfiguration(trusting);
        DownloadWhenShown(m_server->Url("/flower.png"));
        Trigger(ID_DOWNLOAD);
        QSslConfiguration::setDefaultConfiguration(before);
        QCOMPARE(Documents().size(), size_t(1));
        QCOMPARE(Documents().front()->GetPicture()->GetWidth(), 20u);
    }

    void aThreeFrameGifAsksAndOpensEveryFrame() {
        // The widths 8, 9 and 10 set the frames apart, and 8 bits a pixel fits GIF, which holds at
        // most 256 colours a frame.
        CPicture frames[3] = {Gradient(8, 8, 8), Gradient(9, 8, 8), Gradient(10, 8, 8)};
        m_server->Add("/anim.gif", {"200 OK", {}, Encoded({&frames[0], &frames[1], &frames[2]}, FORMAT_GIF)});
        const QString url = m_server->Url("/anim.gif");
        QString question;
        WhenShown<QMessageBox>([&question](QMessageBox& box) {
            question = box.text();
            // A click records which button was pressed, which a plain accept() would not do, and
            // the question depends on that answer.
            box.button(QMessageBox::Ok)->click();
        });
        DownloadWhenShown(url);
        Trigger(ID_DOWNLOAD);
        QCOMPARE(question, QStringLiteral("File with 3 images. Read all?"));
        std::vector<std::string> titles;
        for (CPictureDocument* doc : Documents()) {
            titles.push_back(doc->GetTitle());
            QVERIFY(doc->GetPicture()->IsValid());
        }
        // Sorting makes the check independent of the order of the windows; the bare address sorts
        // before the same address with " (2)" added.
        std::sort(titles.begin(), titles.end());
        const std::string base = url.toStdString();
        QCOMPARE(titles, (std::vector<std::string>{base, base + " (2)", base + " (3)"}));
    }

    void failuresSayWhatWentWrongAndOpenNothing_data() {
        // The message column holds just the beginning of the expected text, since the test
        // compares with startsWith.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("message");
        QTest::newRow("404") << "/missing.png"
                             << "The server answered 404 Not Found";
        QTest::newRow("not a picture") << "/page.html"
                                       << "Unknown picture format";
        QTest::newRow("endless redirects") << "/loop"
                                           << "The address was redirected more than 10 times";
        // "closed" is no path but a mark that makes the test shut the server down first.
        QTest::newRow("no server") << "closed"
                                   << "cannot connect to remote server";
        QTest::newRow("redirect to a file") << "/tofile"
                                            << "The server redirected to file:///etc/passwd, which is not an http";
        QTest::newRow("compression bomb") << "/bomb.png"
                                          << "The server's compressed answer could not be unpacked";
    }
    void failuresSayWhatWentWrongAndOpenNothing() {
        QFETCH(QString, path);
        QFETCH(QString, message);
        m_server->Add("/page.html", {"200 OK", "Content-Type: text/html\r\n", "<html><body>hello</body></html>"});
        m_server->Add("/loop", {"302 Found", "Location: /loop\r\n", {}});
        m_server->Add("/tofile", {"302 Found", "Location: file:///etc/passwd\r\n", {}});
        // The test body runs once for each row, so the 64 MiB of zeros are packed only for the row
        // that needs them.
        if (path == "/bomb.png") m_server->Add(path, {"200 OK", "Content-Encoding: gzip\r\n", GzipOfZeros(64 << 20)});
        QString url = m_server->Url(path);
        if (path == "closed") {
            // The address is taken before close(), because a QTcpServer that no longer listens
            // reports port 0.
            url = m_server->Url("/x.png");
            m_server->close();
        }
        QString told;
        KeepNextMessage(told);
        DownloadWhenShown(url);
        Trigger(ID_DOWNLOAD);
        QVERIFY2(told.startsWith(message), qPrintable(told));
        QVERIFY(Documents().empty());
    }

    void aStalledServerAndATooLargeBodyEndTheTransfer() {
        // The answer announces 5000 bytes, sends 100 and falls silent, so the transfer can end
        // only by the stall limit, cut to 300 ms here to keep the test short.
        m_server->Add("/slow.png", {"200 OK", {}, QByteArray(5000, 'x'), 100});
        CDownloadLimits limits;
        limits.stall_timeout = std::chrono::milliseconds(300);
        QString told;
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(RunDialog(m_server->Url("/slow.png"), limits, &told), int(QDialog::Rejected));
        QVERIFY(told.startsWith("The server sent nothing for"));

        CHttpAnswer unfinished;
        // No blank line ever ends the headers, so the answer never gets as far as a body, and the
        // message differs from that of a stall within the body.
        unfinished.headers_unfinished = true;
        m_server->Add("/unfinished.png", unfinished);
        QCOMPARE(RunDialog(m_server->Url("/unfinished.png"), limits, &told), int(QDialog::Rejected));
        QVERIFY2(told.startsWith("The server sent no complete answer within"), qPrintable(told));

        m_server->Add("/big.png", {"200 OK", {}, QByteArray(3000, 'x')});
        // 3000 bytes exceed the limit of 2000. The message gives the limit in whole megabytes, and
        // 2000 bytes come to 0.
        limits.max_bytes = 2000;
        QCOMPARE(RunDialog(m_server->Url("/big.png"), limits, &told), int(QDialog::Rejected));
        QCOMPARE(told, QStringLiteral("The picture is larger than 0 MB"));
    }

    void cancelInTheMiddleEndsAtOnceWithoutAWord() {
        // The server stops after 1000 of 4000 bytes, so the status rests at 1000/4000 and Cancel
        // is sure to come in mid-transfer.
        m_server->Add("/half.png", {"200 OK", {}, QByteArray(4000, 'x'), 1000});
        CDownloadDialog dialog(&Frame());
        bool messageShown = false;
        QTimer::singleShot(0, &dialog, [&] {
            dialog.findChild<QLineEdit*>(QStringLiteral("url"))->setText(m_server->Url("/half.png"));
            dialog.accept();
            // QTRY_COMPARE keeps processing events while it waits, so the transfer goes on
            // although this code itself runs inside an event handler.
            QTRY_COMPARE(dialog.StatusText(), QStringLiteral("1000/4000"));
            for (QPushButton* button : dialog.findChildren<QPushButton*>())
                if (button->text() == "Cancel") button->click();
        });
        QTimer watch;
        // No message is expected, so visible boxes are looked for every 10 ms. One that does
        // appear is noted and closed, which makes the test fail instead of hanging in exec().
        connect(&watch, &QTimer::timeout, [&] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
                    messageShown = true;
                    box->accept();
                }
        });
        watch.start(10);
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
        watch.stop();
        QVERIFY(!messageShown);
        // The 1000 bytes that had arrived are dropped, so no partial picture is left for a caller
        // to use.
        QVERIFY(dialog.m_data.isEmpty());
    }

    void anEmptyAddressKeepsTheDialogOpen() {
        CDownloadDialog dialog(&Frame());
        dialog.show();
        // With no address there is nothing to fetch: accept() neither closes the dialog nor sets a
        // status, and the server's count stays at 0.
        dialog.accept();
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.StatusText(), QString());
        dialog.reject();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(m_server->Requests(), 0);
    }
};
KESTRIX_EDITOR_TEST(CDownloadTest)

#include "test_download.moc"
