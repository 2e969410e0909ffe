// Paste: the clipboard's picture, or a copied picture file, becomes a numbered document. Capture
// without an X11 display says so.
#include <QClipboard>
#include <QMdiArea>
#include <QMimeData>
#include <QUrl>
#include <QtTest>
#include <fstream>

#include "acquire/acquire_commands.h"
#include "document/commands.h"
#include "editor_support.h"
#include "platform/child_frame.h"
#include "platform/doc_template.h"

namespace {

// The pointers are borrowed from the open frames and follow the order of Frames(); later checks
// take back() as the newest document.
std::vector<CPictureDocument*> Documents(CImageApp& app) {
    std::vector<CPictureDocument*> docs;
    for (CChildFrame* frame : app.Template()->Frames()) docs.push_back(&frame->Document());
    return docs;
}

// A failed QCOMPARE leaves only this function, so the caller runs on, though the test is already
// marked as failed. The sizes come first because the loops index both pictures by a's width and
// height.
void ComparePictures(const CPicture& a, const CPicture& b) {
    QCOMPARE(a.GetWidth(), b.GetWidth());
    QCOMPARE(a.GetHeight(), b.GetHeight());
    QCOMPARE(a.AlphaIsValid(), b.AlphaIsValid());
    for (long y = 0; y < long(a.GetHeight()); ++y)
        for (long x = 0; x < long(a.GetWidth()); ++x) {
            if (a.AlphaIsValid()) QCOMPARE(a.AlphaGet(x, y), b.AlphaGet(x, y));
            // A fully transparent pixel has no colour on the clipboard.
            if (a.AlphaIsValid() && a.AlphaGet(x, y) == 0) continue;
            // Only the three colour bytes are compared; the fourth byte of RGBQUAD stays out of
            // the check.
            const RGBQUAD p = a.GetPixelColor(x, y, false), q = b.GetPixelColor(x, y, false);
            QCOMPARE(std::tie(p.rgbRed, p.rgbGreen, p.rgbBlue), std::tie(q.rgbRed, q.rgbGreen, q.rgbBlue));
        }
}

// The clipboard takes ownership of the QMimeData, so it must not be deleted here.
void PutUrl(const std::string& path) {
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
    QGuiApplication::clipboard()->setMimeData(data);
}

}  // namespace

class CPasteTest : public CEditorFixture {
    Q_OBJECT
private slots:
    void copyThenPasteMakesAnIdenticalNumberedPicture() {
        // The clipboard outlives a single test, so it is emptied first; otherwise an earlier copy
        // could leave Paste enabled.
        QGuiApplication::clipboard()->clear();
        QVERIFY(!Shown(ID_EDIT_PASTE)->isEnabled());
        CPictureDocument* source = OpenHopper();
        QVERIFY(source);
        // With an alpha plane on the source, ComparePictures also checks alpha pixel by pixel, and
        // its test for fully transparent pixels comes into play.
        source->GetPicture()->AlphaCreate();
        source->GetPicture()->AlphaSet(7, 100, 0);
        Trigger(ID_EDIT_COPY);
        // The counter gives the title its number and then moves on: 3 here means "Clipboard Image
        // 3" and a counter of 4 afterwards.
        m_app->State().m_next_image_number = 3;
        QVERIFY(Shown(ID_EDIT_PASTE)->isEnabled());
        Trigger(ID_EDIT_PASTE);

        const std::vector<CPictureDocument*> docs = Documents(*m_app);
        QCOMPARE(docs.size(), size_t(2));
        // Picks whichever of the two is not the source, so this check does not depend on the order
        // of the frames.
        CPictureDocument* pasted = docs[0] == source ? docs[1] : docs[0];
        QCOMPARE(pasted->GetTitle(), std::string("Clipboard Image 3"));
        QCOMPARE(m_app->State().m_next_image_number, 4);
        ComparePictures(*pasted->GetPicture(), *source->GetPicture());

        // An opaque picture comes back without an alpha plane.
        source->GetPicture()->AlphaDelete();
        // The pasted picture still has its alpha plane, so the source's window is made active
        // again for Copy to take the opaque picture.
        Frame().Area()->setActiveSubWindow(m_app->Template()->FrameOf(source));
        Trigger(ID_EDIT_COPY);
        Trigger(ID_EDIT_PASTE);
        QCOMPARE(Documents(*m_app).back()->GetTitle(), std::string("Clipboard Image 4"));
        ComparePictures(*Documents(*m_app).back()->GetPicture(), *source->GetPicture());
        QVERIFY(Action(ID_EDIT_PASTE)->shortcuts().contains(QKeySequence(Qt::SHIFT | Qt::Key_Insert)));
    }

    void aCopiedPictureFilePastesItsPicture() {
        CPictureDocument* source = OpenHopper();
        QVERIFY(source);
        // The clipboard now holds a file address and no image, so the pixels have to come from
        // reading the file.
        PutUrl(*m_folder / "hopper.png");
        QVERIFY(Shown(ID_EDIT_PASTE)->isEnabled());
        Trigger(ID_EDIT_PASTE);
        QCOMPARE(Documents(*m_app).size(), size_t(2));
        ComparePictures(*Documents(*m_app).back()->GetPicture(), *source->GetPicture());

        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the clipboard points to it.
        std::ofstream(*m_folder / "notes.txt") << "not a picture";
        PutUrl(*m_folder / "notes.txt");
        QVERIFY(!Shown(ID_EDIT_PASTE)->isEnabled());
    }

    void aDamagedCopiedFileIsReportedAndOpensNothing() {
        // The file starts with the PNG signature but no valid chunk follows, so it looks like a
        // picture until it is decoded.
        std::ofstream(*m_folder / "broken.png") << "\x89PNG\r\n\x1a\n truncated";
        PutUrl(*m_folder / "broken.png");
        QString told;
        // The answer must be arranged before Trigger, which does not return until the message box
        // has been closed.
        WhenShown<QMessageBox>([&told](QMessageBox& box) {
            told = box.text();
            box.accept();
        });
        Trigger(ID_EDIT_PASTE);
        QVERIFY(!told.isEmpty());
        QVERIFY(Documents(*m_app).empty());
    }
};
KESTRIX_EDITOR_TEST(CPasteTest)

class CCaptureWithoutX11Test : public CEditorFixture {
    Q_OBJECT
private slots:
    void captureSaysItIsNotAvailableAndOpensNothing() {
        // No session bus, so no screenshot portal either.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kestrix-test-bus");
        // The command stays enabled without a display; the user learns that capture is unavailable
        // on using it.
        QVERIFY(Shown(ID_CAPTURE)->isEnabled());
        QString told;
        WhenShown<QMessageBox>([&told](QMessageBox& box) {
            told = box.text();
            box.accept();
        });
        Trigger(ID_CAPTURE);
        QVERIFY2(told.startsWith(QStringLiteral("Screen capture is not available without an X11 display. ")),
                 qPrintable(told));
        QVERIFY(m_app->Template()->Frames().empty());
    }
};
KESTRIX_EDITOR_TEST(CCaptureWithoutX11Test)

#include "test_acquire.moc"
