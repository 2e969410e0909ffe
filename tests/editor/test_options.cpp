/*
 * Drives the options dialog through its real controls and checks what reaches the document, the
 * files saved from it and the workspace background. A test first queues what to do in a dialog and
 * then triggers the menu command, which returns once the dialog has closed, so results are read
 * straight after it. Controls are found by object name, and RunOptions adds the final OK to the
 * queued answer. Compression is read back from the saved TIFF itself, and the background from a
 * grab of the workspace's viewport.
 */
#include <tiffio.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>
#include <filesystem>

#include "app/workspace_background.h"
#include "dialogs/options_dialog.h"
#include "document/commands.h"
#include "editor_support.h"
#include "kit/codecs/picture_files.h"

namespace {

void Type(QWidget& dialog, const char* name, const QString& text) {
    auto* edit = dialog.findChild<QLineEdit*>(QString::fromLatin1(name));
    QVERIFY2(edit, name);
    // Selecting the old text first makes the typed keys replace it instead of adding to it.
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

void Click(QWidget& dialog, const char* name) {
    // Looking for the base class lets one helper press push buttons and radio buttons alike.
    auto* button = dialog.findChild<QAbstractButton*>(QString::fromLatin1(name));
    QVERIFY2(button, name);
    button->click();
}

// The compression tag of the file's first page, 0 when it cannot be read.
int TiffCompression(const std::string& path) {
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    if (!tiff) return 0;
    // TIFFGetField takes untyped variable arguments, so the variable must have exactly the 16-bit
    // type libtiff stores for this tag.
    uint16_t compression = 0;
    TIFFGetField(tiff, TIFFTAG_COMPRESSION, &compression);
    TIFFClose(tiff);
    return compression;
}

QColor WorkspaceColourAt(CWorkspaceBackground& workspace, QPoint point) {
    return workspace.viewport()->grab().toImage().pixelColor(point);
}

}  // namespace

class COptionsTest : public CEditorFixture {
    Q_OBJECT

    // Runs Options on the active document, doing what answer does in the dialog before OK.
    void RunOptions(std::function<void(COptionsDialog&)> answer) {
        // The handler is queued before the command because Trigger does not return while the
        // dialog is open.
        WhenShown<COptionsDialog>([answer](COptionsDialog& dialog) {
            answer(dialog);
            Click(dialog, "ok");
        });
        Trigger(ID_OPTIONS);
    }

private slots:
    void presetsAndValidation() {
        CPictureDocument* doc = OpenHopper();
        QVERIFY(doc);
        // A quality never set opens with the setting's; option 5 opens on the default.
        doc->GetPicture()->SetJpegQuality(0);
        doc->GetPicture()->SetCodecOption(5);
        // 0x100 + 77 is 333, whose low byte is 77: the field must show that byte, not the whole
        // setting.
        m_app->State().m_settings.m_jpeg_quality = 0x100 + 77;
        QString shown;
        // This box comes up from inside the options dialog, when 10001 is refused, so its answer
        // must be waiting before the command runs.
        WhenShown<QMessageBox>([&shown](QMessageBox& box) {
            shown = box.text();
            box.accept();
        });
        QString qualityShown;
        RunOptions([&qualityShown](COptionsDialog& dialog) {
            QCOMPARE(dialog.findChild<QLineEdit*>("edit1000")->text(), QStringLiteral("77"));
            QVERIFY(dialog.findChild<QRadioButton*>("radio1003")->isChecked());
            QVERIFY(!dialog.findChild<QRadioButton*>("radio1009")->isEnabled());
            Type(dialog, "edit1001", "10001");
            // 10001 is one above the limit, so this OK must leave the dialog open; 10000 then
            // passes.
            Click(dialog, "ok");
            QVERIFY(dialog.isVisible());
            Type(dialog, "edit1001", "10000");
            // The quality takes what its label says, as the save dialog does.
            Type(dialog, "edit1000", "101");
            // The first handler has served the resolution's box, so the quality's box needs its
            // own, and shown keeps the first message.
            WhenShown<QMessageBox>([&qualityShown](QMessageBox& box) {
                qualityShown = box.text();
                box.accept();
            });
            Click(dialog, "ok");
            QVERIFY(dialog.isVisible());
            Type(dialog, "edit1000", "100");
        });
        QCOMPARE(shown, QStringLiteral("Please enter an integer between 0 and 10000."));
        QCOMPARE(qualityShown, QStringLiteral("Please enter an integer between 1 and 100."));
        QCOMPARE(doc->GetPicture()->GetJpegQuality(), uint8_t{100});
        QCOMPARE(doc->GetPicture()->GetXDPI(), 10000L);
        // OK was pressed with the default button checked, so the 5 set above is replaced by 0.
        QCOMPARE(doc->GetPicture()->GetCodecOption(), 0u);
    }

    void theNextSaveUsesTheOptions() {
        CPictureDocument* doc = OpenHopper();
        QVERIFY(doc);
        const auto saveWithQuality = [&](const char* quality, const std::string& path) {
            RunOptions([quality](COptionsDialog& dialog) { Type(dialog, "edit1000", quality); });
            QVERIFY(doc->OnSaveDocument(path));
        };
        const std::string low = *m_folder / "low.jpg", high = *m_folder / "high.jpg";
        saveWithQuality("30", low);
        saveWithQuality("95", high);
        // The same picture is saved both times, so the difference in size shows that the quality
        // reached the encoder.
        QVERIFY(std::filesystem::file_size(low) < std::filesystem::file_size(high));

        // The two resolutions differ so that swapped axes would be noticed. They are set once and
        // must survive the later runs, which only change the compression.
        RunOptions([](COptionsDialog& dialog) {
            Type(dialog, "edit1001", "300");
            Type(dialog, "edit1002", "150");
        });
        // A 24-bit picture cannot take fax compression: the encoder's own choice, LZW, stands in.
        const struct {
            const char* radio;
            int compression;
        } cases[] = {{"radio1003", COMPRESSION_LZW},
                     {"radio1004", COMPRESSION_NONE},
                     {"radio1006", COMPRESSION_LZW},
                     {"radio1007", COMPRESSION_PACKBITS},
                     {"radio1008", COMPRESSION_JPEG}};
        for (const auto& c : cases) {
            // Holding c by reference is fine here, since RunOptions has finished with the handler
            // when it returns.
            RunOptions([&c](COptionsDialog& dialog) { Click(dialog, c.radio); });
            const std::string path = *m_folder / (std::string(c.radio) + ".tif");
            QVERIFY(doc->OnSaveDocument(path));
            QCOMPARE(TiffCompression(path), c.compression);
            CPicture written = LoadedPicture(path);
            QVERIFY(written.IsValid());
            QCOMPARE(written.GetXDPI(), 300L);
            QCOMPARE(written.GetYDPI(), 150L);
        }
    }

    void theWorkspaceBackgroundChangesAtOnceAndIsRemembered() {
        CPictureDocument* doc = OpenHopper();
        QVERIFY(doc);
        const std::string red = *m_folder / "red.png";
        // With one colour throughout, a single pixel is enough to recognise the picture, whichever
        // part of it lands there.
        CPicture picture(8, 8, 24);
        for (long y = 0; y < 8; ++y)
            for (long x = 0; x < 8; ++x) picture.SetPixelColor(x, y, RGB(255, 0, 0));
        QVERIFY(SavePicture(picture, red, FORMAT_PNG));
        CWorkspaceBackground& workspace = *Frame().Workspace();
        // In grey the red picture would show as mid grey.
        m_app->State().m_settings.m_bg_grey = false;
        // The document's window keeps clear of the corner looked at.
        QMdiSubWindow* window = Frame().Area()->subWindowList().first();
        // A maximised window would cover the corner, so it goes back to normal before it gets its
        // place. It then starts at 200, 200, well away from the point 3, 3.
        window->showNormal();
        window->setGeometry(200, 200, 100, 100);

        RunOptions([&red](COptionsDialog& dialog) {
            Click(dialog, "radio1066");
            // The button opens the file dialog during its click, so the answer is queued first.
            AnswerNextFileDialog(QString::fromStdString(red));
            Click(dialog, "button1032");
        });
        QCOMPARE(m_app->State().m_settings.m_bg_image, red);
        QCOMPARE(m_app->State().m_settings.m_bg_choice, 2);
        QCOMPARE(WorkspaceColourAt(workspace, {3, 3}), QColor(255, 0, 0));

        // Cancel after choosing another file keeps the one chosen before.
        const std::string other = *m_folder / "other.png";
        QVERIFY(SavePicture(picture, other, FORMAT_PNG));
        // RunOptions would press OK, so the handler is queued directly here and ends in reject.
        WhenShown<COptionsDialog>([&other](COptionsDialog& dialog) {
            AnswerNextFileDialog(QString::fromStdString(other));
            Click(dialog, "button1032");
            // Changing the choice as well as the file gives Cancel two pending values to drop:
            // both the path and choice 2 must stay.
            Click(dialog, "radio1065");
            dialog.reject();
        });
        Trigger(ID_OPTIONS);
        QCOMPARE(m_app->State().m_settings.m_bg_image, red);
        QCOMPARE(m_app->State().m_settings.m_bg_choice, 2);

        RunOptions([](COptionsDialog& dialog) { Click(dialog, "radio1065"); });
        QCOMPARE(WorkspaceColourAt(workspace, {3, 3}), workspace.palette().color(QPalette::Window));
        QCOMPARE(m_app->State().m_settings.m_bg_choice, 1);
    }
};

KESTRIX_EDITOR_TEST(COptionsTest)
#include "test_options.moc"
