/*
 * Drives the running editor through its menu actions and checks two things: the sample pictures it
 * opens or writes, and the background it paints behind the documents. Answers to dialogs are
 * queued before the action that opens them, so that they run inside the dialog's own event loop.
 * Written samples are loaded again through the kit and compared frame by frame. The background
 * tests grab the viewport as an image and compare its pixels with the source picture, restarting
 * the editor on a rewritten settings file where they need other settings.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMenu>
#include <QTimer>
#include <QtTest>
#include <filesystem>
#include <fstream>

#include "app/resource_pictures.h"
#include "app/workspace_background.h"
#include "document/commands.h"
#include "editor_support.h"
#include "kit/codecs/picture_files.h"
#include "platform/child_frame.h"
#include "platform/doc_template.h"

namespace {

// Clicks OK on the next message box and keeps its text.
void RecordNextMessageBox(QString& text) {
    // The timer fires when events are next processed, which may be inside the box's own modal
    // loop, so call this before the action that opens the box. The string is held by reference and
    // has to outlive the wait.
    QTimer::singleShot(0, [&text] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
                text = box->text();
                box->button(QMessageBox::Ok)->click();
                return;
            }
        // No box yet, so queue another look. This lets a file dialog come and go first; the chain
        // ends with the first box clicked.
        RecordNextMessageBox(text);
    });
}

// HSL lightness from 0 to 255, rounded down: (200, 40, 90) gives (200 + 40) / 2 = 120. A change of
// hue alone leaves it as it was, so a tinted pixel can be compared with its source.
int Lightness(int red, int green, int blue) {
    return (std::max({red, green, blue}) + std::min({red, green, blue})) / 2;
}
int Lightness(QRgb colour) { return Lightness(qRed(colour), qGreen(colour), qBlue(colour)); }
int Lightness(RGBQUAD colour) { return Lightness(colour.rgbRed, colour.rgbGreen, colour.rgbBlue); }

// Pixels of the area that are nearly black and nearly white.
std::pair<int, int> DarkAndLight(const QImage& image, const QRect& area) {
    int dark = 0, light = 0;
    // QRect's bottom() and right() are the last row and column inside the area, hence <=.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const int level = Lightness(image.pixel(x, y));
            // Each comparison adds 0 or 1; levels 30 and 235 themselves count as neither.
            dark += level < 30;
            light += level > 235;
        }
    return {dark, light};
}

}  // namespace

// QtTest runs each private slot as a test, so helpers stay outside that section. Q_OBJECT in a
// source file also needs the moc include at the end.
class CWorkspaceTest : public CEditorFixture {
    Q_OBJECT

    QImage GrabWorkspace() { return Frame().Workspace()->viewport()->grab().toImage(); }

    // Starts the editor again with these settings.
    void RestartWithProfile(const std::string& text) {
        // The old editor must be gone before its settings file is replaced, and the new one reads
        // the file on starting.
        m_app.reset();
        // The temporary stream is flushed and closed at the end of this statement, before the new
        // editor is built.
        std::ofstream(*m_folder / "kestrix.ini") << text;
        m_app = std::make_unique<CImageApp>(*m_folder / "kestrix.ini", m_folder->Path().string());
        m_app->InitInstance({});
    }

    // The caption's corner, and a corner of the area far from it.
    static QRect CaptionCorner(const QImage& image) { return {image.width() - 220, image.height() - 50, 220, 50}; }
    // Ends at row 199. In a view over 300 pixels high the caption's corner starts at row 251 or
    // below, so the two areas cannot overlap.
    static QRect TopLeft() { return {0, 0, 200, 200}; }

private slots:
    void resourcePicturesOpenDocumentsNumberedWithTheSharedCounter() {
        const struct {
            int id;
            const char* title;
            int format;
            uint32_t width, height, bpp;
            bool alpha;
        } cases[] = {
            {ID_LOAD_BITMAP_RESOURCE, "BITMAP Resource Image %1", FORMAT_BMP, 160, 120, 24, false},
            {ID_LOAD_JPEG_RESOURCE, "JPEG Resource Image %1", FORMAT_JPG, 320, 240, 24, false},
            {ID_LOAD_ICON_RESOURCE, "Icon Resource Image %1", FORMAT_ICO, 32, 32, 24, true},
            {ID_LOAD_GIF_RESOURCE, "GIF Resource Image %1", FORMAT_GIF, 120, 120, 8, false},
            {ID_LOAD_PNG_RESOURCE, "PNG Resource Image %1", FORMAT_PNG, 128, 128, 24, true},
            {ID_LOAD_TIF_RESOURCE, "TIF Resource Image %1", FORMAT_TIF, 180, 120, 24, false},
        };
        // A duplicate takes number 1 from the same counter.
        QVERIFY(OpenHopper());
        Trigger(ID_DUPLICATE);
        // With 1 taken by the duplicate, the six samples get 2 to 7 and the counter must end at 8.
        int number = 2;
        QMenu* samples = nullptr;
        for (QMenu* menu : Frame().findChildren<QMenu*>())
            if (menu->title() == QStringLiteral("&Samples")) samples = menu;
        QVERIFY(samples);
        for (const auto& expected : cases) {
            QVERIFY(samples->actions().contains(Action(expected.id)));
            Trigger(expected.id);
            CChildFrame* frame = m_app->Template()->Frames().back();
            const CPicture* picture = frame->Document().GetPicture();
            QVERIFY(picture);
            QCOMPARE(frame->windowTitle(), QString::fromLatin1(expected.title).arg(number++));
            QCOMPARE(picture->GetType(), expected.format);
            QCOMPARE(picture->GetWidth(), expected.width);
            QCOMPARE(picture->GetHeight(), expected.height);
            QCOMPARE(picture->GetBpp(), expected.bpp);
            QCOMPARE(picture->AlphaIsValid(), expected.alpha);
        }
        QCOMPARE(m_app->State().m_next_image_number, number);
    }

    void samplesWriteFilesTheKitReadsBack() {
        // Each asks where the sample goes (the picture folder offered) and names the whole path.
        const std::filesystem::path elsewhere = m_folder->Path() / "samples";
        std::filesystem::create_directories(elsewhere);
        m_app->State().m_picture_folder = m_folder->Path().string();
        QString offered, message;
        // Notes the path the dialog offers before choosing another, so the suggestion and the
        // final choice are checked separately.
        WhenShown<QFileDialog>([&](QFileDialog& dialog) {
            offered = dialog.selectedFiles().value(0);
            dialog.selectFile(QString::fromStdString((elsewhere / "ani.gif").string()));
            // accept() is protected in QFileDialog, so it is called by name through the
            // meta-object.
            QMetaObject::invokeMethod(&dialog, "accept");
        });
        RecordNextMessageBox(message);
        Trigger(ID_SAVE_ANIMATED_GIF);
        QCOMPARE(offered, QString::fromStdString((m_folder->Path() / "ani.gif").string()));
        QCOMPARE(message,
                 QStringLiteral("file %1 saved to disk").arg(QString::fromStdString((elsewhere / "ani.gif").string())));
        AnswerNextFileDialog(QString::fromStdString((elsewhere / "multipage.tif").string()));
        RecordNextMessageBox(message);
        Trigger(ID_SAVE_MULTIPAGE_TIFF);
        QCOMPARE(message, QStringLiteral("file %1 saved to disk")
                              .arg(QString::fromStdString((elsewhere / "multipage.tif").string())));
        // The folder offered at first must stay untouched once another path is chosen.
        QVERIFY(!std::filesystem::exists(m_folder->Path() / "ani.gif"));

        // Brightening and fading back, the last of the three steps held twice as long.
        CPicture frames[7];
        const uint32_t delays[7] = {22, 22, 22, 44, 22, 22, 22};
        for (int i = 0; i < 7; ++i) {
            // The frame has to be chosen before loading, because the load decodes just that one.
            frames[i].SetFrame(i);
            QVERIFY(LoadPicture(frames[i], (elsewhere / "ani.gif").string(), FORMAT_GIF));
            QCOMPARE(frames[i].GetNumFrames(), 7L);
            QCOMPARE(frames[i].GetLoops(), 3);
            QCOMPARE(frames[i].GetFrameDelay(), delays[i]);
            QCOMPARE(frames[i].GetDisposalMethod(), uint8_t(2));
            QVERIFY(frames[i].IsTransparent());
        }
        const long x = 60, y = 70;  // inside the balloon
        for (int i = 0; i < 3; ++i) {
            // Frame 3 is the peak: 0 pairs with 6, 1 with 5 and 2 with 4, while lightness must
            // rise at every step from 0 to 3.
            QCOMPARE(frames[i].GetPixelColor(x, y, false), frames[6 - i].GetPixelColor(x, y, false));
            QVERIFY(Lightness(frames[i + 1].GetPixelColor(x, y)) > Lightness(frames[i].GetPixelColor(x, y)));
        }

        // The pages in the order TIFF, GIF, JPEG, the JPEG reduced to a palette.
        const struct { uint32_t width, bpp; } pages[] = {{180, 24}, {120, 8}, {320, 8}};
        for (int i = 0; i < 3; ++i) {
            CPicture page;
            page.SetFrame(i);
            QVERIFY(LoadPicture(page, (elsewhere / "multipage.tif").string(), FORMAT_TIF));
            QCOMPARE(page.GetNumFrames(), 3L);
            // The widths identify the sources, matching those of the TIF, GIF and JPEG resources
            // opened in the first test. The JPEG has 24 bits there and 8 here.
            QCOMPARE(page.GetWidth(), pages[i].width);
            QCOMPARE(page.GetBpp(), pages[i].bpp);
        }
    }

    // The sample has one format: a name that promises another gets the sample's own extension added.
    void aSampleNamedForAnotherFormatKeepsItsOwnFormat() {
        const std::string named = *m_folder / "ani.png";
        AnswerNextFileDialog(QString::fromStdString(named));
        QString message;
        RecordNextMessageBox(message);
        Trigger(ID_SAVE_ANIMATED_GIF);
        QCOMPARE(message, QStringLiteral("file %1.gif saved to disk").arg(QString::fromStdString(named)));
        QVERIFY(!std::filesystem::exists(named));
        CPicture written;
        // FORMAT_UNKNOWN leaves the format to the loader, so the type compared below is its
        // finding and not the test's request.
        QVERIFY(LoadPicture(written, named + ".gif", FORMAT_UNKNOWN));
        QCOMPARE(written.GetType(), int(FORMAT_GIF));
    }

    void workspaceTilesTheTintedPictureFromTheTopLeftWithTheCaptionBottomRight() {
        const QImage shown = GrabWorkspace();
        QVERIFY(shown.width() > 300 && shown.height() > 300);
        CPicture builtin;
        QVERIFY(LoadResource(builtin, CWorkspaceBackground::kBuiltinPicture, FORMAT_JPG));
        // The height also serves as the horizontal repeat, which requires a square picture. The
        // sample points must lie in the first tile, so it has to be at least 251 pixels high.
        const long side = long(builtin.GetHeight());
        // The tint keeps each pixel's lightness; the picture starts at the area's top-left corner
        // and repeats from there.
        for (const QPoint point : {QPoint(3, 5), QPoint(40, 17), QPoint(100, 130), QPoint(200, 66), QPoint(31, 250)}) {
            // The kit counts rows from the bottom and QImage from the top: point row 5 is picture
            // row side - 6.
            const int expected = Lightness(builtin.GetPixelColor(point.x(), side - 1 - point.y()));
            // Colours differ by the tint, so lightness is compared, with two levels allowed for
            // rounding.
            QVERIFY2(std::abs(Lightness(shown.pixel(point)) - expected) <= 2, qPrintable(QString::number(expected)));
            if (point.x() + side < shown.width())
                QCOMPARE(shown.pixel(point.x() + int(side), point.y()), shown.pixel(point));
        }
        const auto [dark, light] = DarkAndLight(shown, CaptionCorner(shown));
        QVERIFY(dark > 20 && light > 20);
        // No extreme pixels here means the tiled picture does not supply them in this area, which
        // ties those counted above to the caption.
        QCOMPARE(DarkAndLight(shown, TopLeft()), std::make_pair(0, 0));
    }

    void pictureFileWithoutTintIsTiledAsItIs() {
        CPicture tile(40, 30, 24);
        // Red runs from 200 down to 5 and green from 40 up to 214, so nothing wraps and each pixel
        // has its own colour. A shifted or flipped tile would show.
        for (long y = 0; y < 30; ++y)
            for (long x = 0; x < 40; ++x) tile.SetPixelColor(x, y, RGB(uint8_t(200 - 5 * x), uint8_t(40 + 6 * y), 90));
        QVERIFY(SavePicture(tile, *m_folder / "tile.png", FORMAT_PNG));
        // The / binds tighter than +, so the folder and file name are joined before the text
        // around them.
        RestartWithProfile("[Vellumcraft]\nm_bg_choice=2\nm_bg_grey=0\nm_bg_image=" + *m_folder / "tile.png" + "\n");
        const QImage shown = GrabWorkspace();
        for (const QPoint point : {QPoint(0, 0), QPoint(39, 29), QPoint(13, 7), QPoint(53, 37), QPoint(119, 89)}) {
            // Point (53, 37) wraps to column 13 and row 29 - 7 = 22, the same tile pixel as point
            // (13, 7). PNG is lossless and no tint applies, so the match must be exact.
            const RGBQUAD expected = tile.GetPixelColor(point.x() % 40, 29 - point.y() % 30);
            QCOMPARE(shown.pixelColor(point), QColor(expected.rgbRed, expected.rgbGreen, expected.rgbBlue));
        }
    }

    void noBackgroundFillsWithTheDesktopColourAndKeepsTheCaption() {
        RestartWithProfile("[Vellumcraft]\nm_bg_choice=1\n");
        const QImage shown = GrabWorkspace();
        const QColor desktop = Frame().Workspace()->palette().color(QPalette::Window);
        // These points keep clear of the bottom right, where the caption is drawn over the fill.
        for (const QPoint point : {QPoint(0, 0), QPoint(150, 90), QPoint(shown.width() - 1, 0)})
            QCOMPARE(shown.pixelColor(point), desktop);
        const auto [dark, light] = DarkAndLight(shown, CaptionCorner(shown));
        QVERIFY(dark > 20 && light > 20);
    }
};

KESTRIX_EDITOR_TEST(CWorkspaceTest)

#include "test_workspace.moc"
