/*
 * Tests the palette dialog on its own and through its menu command. The stand-alone tests show a
 * dialog over a generated palette, send mouse events to its cells and read the palette, the
 * information line and the painted cells. The others open a 16-colour picture from disk and check
 * what OK, Cancel and undo do to the document's palette and history. The colours of the test
 * palette follow from their index, so expected values can be computed from it. Answers to nested
 * dialogs are queued before the click that opens them.
 */
#include <QCheckBox>
#include <QColorDialog>
#include <QLabel>
#include <QPushButton>
#include <QtTest>
#include <fstream>

#include "document/commands.h"
#include "editor_support.h"
#include "kit/codecs/picture_files.h"
#include "panels/palette_dialog.h"
#include "platform/doc_template.h"

namespace {

// Entry i of the test palette: a colour no other entry has, with alpha 100 + i.
RGBQUAD TestEntry(int i) {
    // RGBQUAD holds blue, green, red and then alpha: entry 3 is blue 45, green 170, red 13, alpha
    // 103. For the indexes 0 to 15 used here each value fits a byte.
    return RGBQUAD{static_cast<uint8_t>(i * 15), static_cast<uint8_t>(200 - i * 10), static_cast<uint8_t>(10 + i),
                   static_cast<uint8_t>(100 + i)};
}

std::vector<RGBQUAD> TestPalette(int count) {
    std::vector<RGBQUAD> palette(count);
    for (int i = 0; i < count; ++i) palette[i] = TestEntry(i);
    return palette;
}

void SendMouse(QWidget& widget, QEvent::Type type, QPoint position) {
    // A move is sent with no button held, as plain hovering. Qt passes such a move only to a
    // widget that tracks the mouse, so the information line depends on that too.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, position, widget.mapToGlobal(position), button, button, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

// The position comes from the dialog's own geometry, so the editing tests need no pixel numbers.
QPoint CellCentre(const CPaletteDialog& dialog, int index) { return dialog.Geometry().CellRect(index).center(); }

}  // namespace

class CPaletteTest : public CEditorFixture {
    Q_OBJECT

    // A 4-bit picture of 16 colours, each index once, opened as a document.
    CPictureDocument* OpenPalettePicture() {
        // Column x is filled with index x, which lets a test tell a changed palette colour from
        // changed pixels. The result is null when the file cannot be written, so callers check it
        // first.
        const std::string path = *m_folder / "sixteen.bmp";
        CPicture picture(16, 4, 4);
        picture.SetPalette(TestPalette(16).data(), 16);
        for (long x = 0; x < 16; ++x)
            for (long y = 0; y < 4; ++y) picture.SetPixelIndex(x, y, static_cast<uint8_t>(x));
        if (!SavePicture(picture, path, FORMAT_BMP)) return nullptr;
        return m_app->Template()->OpenDocumentFile(path);
    }

    // Double-clicks the cell and chooses colour in the colour dialog that opens.
    static void EditCell(CPaletteDialog& dialog, int index, QColor colour) {
        // The double click opens the colour dialog and returns after it has closed, so the choice
        // is queued first and the caller can look at the palette at once.
        WhenShown<QColorDialog>([colour](QColorDialog& colours) {
            colours.setCurrentColor(colour);
            colours.accept();
        });
        SendMouse(dialog, QEvent::MouseButtonDblClick, CellCentre(dialog, index));
    }

private slots:
    void hitTestingGivesTheGapToTheCellBeforeIt() {
        const CPaletteGeometry geometry;
        struct Case {
            QPoint position;
            int count;
            int cell;
        };
        // Cells start at 14 and repeat every 12 pixels, 16 to a row: x 14 to 25 is column 0 and 26
        // begins column 1. The point 14, 26 is row 1, index 16, which exists with 256 colours but
        // gives -1 with 16. At 14 + 16 * 12 = 206 the row has ended, so even 256 colours give -1.
        for (const Case c :
             {Case{{14, 14}, 16, 0}, Case{{24, 24}, 16, 0}, Case{{25, 14}, 16, 0}, Case{{14, 25}, 256, 0},
              Case{{26, 14}, 16, 1}, Case{{13, 14}, 16, -1}, Case{{14, 13}, 16, -1}, Case{{14 + 15 * 12, 14}, 16, 15},
              Case{{14 + 16 * 12, 14}, 256, -1}, Case{{14, 26}, 16, -1}, Case{{14, 26}, 256, 16},
              Case{{14 + 12 * 15 + 11, 14 + 12 * 15 + 11}, 256, 255}, Case{{30, 14}, 1, -1}})
            QCOMPARE(geometry.HitTest(c.position, c.count), c.cell);

        // The information line names the cell under the pointer, also in the gap, and keeps its text outside.
        CPaletteDialog dialog(TestPalette(16));
        dialog.show();
        QCOMPARE(dialog.InformationText(), QString(CPaletteDialog::kInitialInformation));
        SendMouse(dialog, QEvent::MouseMove, QPoint(25, 20));
        // The line gives red first although blue is stored first: entry 0 is blue 0, green 200,
        // red 10, alpha 100.
        QCOMPARE(dialog.InformationText(), QStringLiteral(" I : 0, RGBA : 10, 200, 0, 100"));
        SendMouse(dialog, QEvent::MouseMove, CellCentre(dialog, 15));
        QCOMPARE(dialog.InformationText(), QStringLiteral(" I : 15, RGBA : 25, 50, 225, 115"));
        SendMouse(dialog, QEvent::MouseMove, QPoint(5, 5));
        QCOMPARE(dialog.InformationText(), QStringLiteral(" I : 15, RGBA : 25, 50, 225, 115"));
    }

    void alphaIsShownAndEditedAsGrey() {
        CPaletteDialog dialog(TestPalette(16));
        dialog.show();
        dialog.findChild<QCheckBox*>()->setChecked(true);
        // With the tick on, a cell is painted in the grey of its alpha, 100 + 3 for entry 3.
        QCOMPARE(dialog.grab().toImage().pixelColor(CellCentre(dialog, 3)), QColor(103, 103, 103));

        EditCell(dialog, 3, QColor(255, 0, 0));
        RGBQUAD expected = TestEntry(3);
        // Pure red gives alpha 255, not the 85 an average of the three channels would give, and
        // the entry's colour bytes stay as they were.
        expected.rgbReserved = 255;
        QCOMPARE(dialog.Palette()[3], expected);
        QVERIFY(dialog.Changed());
        QCOMPARE(dialog.Selected(), 3);
        QCOMPARE(dialog.grab().toImage().pixelColor(CellCentre(dialog, 3)), QColor(255, 255, 255));

        // Without the tick the colour changes and alpha stays.
        dialog.findChild<QCheckBox*>()->setChecked(false);
        EditCell(dialog, 4, QColor(1, 2, 3));
        // The picked red 1, green 2, blue 3 is stored in reverse order, and alpha stays at 104.
        QCOMPARE(dialog.Palette()[4], (RGBQUAD{3, 2, 1, TestEntry(4).rgbReserved}));
        // The information line shows the edited cell's new values at once.
        QCOMPARE(dialog.InformationText(), QStringLiteral(" I : 4, RGBA : 1, 2, 3, %1").arg(TestEntry(4).rgbReserved));
        QCOMPARE(dialog.grab().toImage().pixelColor(CellCentre(dialog, 4)), QColor(1, 2, 3));
    }

    void ruleNeedsPaletteColours() {
        QVERIFY(OpenHopper());
        // The command's state follows the document opened last: off for this picture, on once the
        // 16-colour one is open.
        QVERIFY(!Shown(ID_PALETTE)->isEnabled());
        QVERIFY(OpenPalettePicture());
        QVERIFY(Shown(ID_PALETTE)->isEnabled());
    }

    void okWithoutChangeRecordsNoStep() {
        CPictureDocument* doc = OpenPalettePicture();
        QVERIFY(doc);
        WhenShown<CPaletteDialog>([](CPaletteDialog& dialog) { dialog.accept(); });
        Trigger(ID_PALETTE);
        QCOMPARE(doc->History().Level(), 0);
    }

    void cancelAfterChangesDiscardsThem() {
        CPictureDocument* doc = OpenPalettePicture();
        QVERIFY(doc);
        const RGBQUAD before = doc->GetPicture()->GetPaletteColor(0);
        bool edited = false;
        WhenShown<CPaletteDialog>([&edited](CPaletteDialog& dialog) {
            EditCell(dialog, 0, QColor(1, 2, 3));
            // Read while the dialog is still there, this proves that an edit was made; otherwise
            // the unchanged palette below would prove nothing.
            edited = dialog.Changed();
            dialog.reject();
        });
        Trigger(ID_PALETTE);
        QVERIFY(edited);
        QCOMPARE(doc->History().Level(), 0);
        QCOMPARE(doc->GetPicture()->GetPaletteColor(0), before);
    }

    void okAfterAChangeAppliesItAsOneStep() {
        CPictureDocument* doc = OpenPalettePicture();
        QVERIFY(doc);
        const RGBQUAD before = doc->GetPicture()->GetPaletteColor(2);
        WhenShown<CPaletteDialog>([](CPaletteDialog& dialog) {
            EditCell(dialog, 2, QColor(1, 2, 3));
            dialog.accept();
        });
        Trigger(ID_PALETTE);
        QCOMPARE(doc->History().Level(), 1);
        QCOMPARE(doc->GetPicture()->GetPaletteColor(2), (RGBQUAD{3, 2, 1, before.rgbReserved}));
        // The pixels keep their index: only the colour behind index 2 has changed.
        QCOMPARE(doc->GetPicture()->GetPixelIndex(2, 0), uint8_t(2));
        Trigger(ID_EDIT_UNDO);
        QCOMPARE(doc->GetPicture()->GetPaletteColor(2), before);
    }

    void damagedFileIsReportedAndChangesNothing() {
        const std::string path = *m_folder / "damaged.pal";
        // The header promises 16 colours and one follows. The temporary stream closes at the end
        // of this statement, so the file is complete before the dialog reads it.
        std::ofstream(path, std::ios::binary) << "JASC-PAL\r\n0100\r\n16\r\n1 2 3\r\n";
        CPaletteDialog dialog(TestPalette(16));
        dialog.show();
        QString message;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        WhenShown<QMessageBox>([&message, &icon](QMessageBox& box) {
            message = box.text();
            icon = box.icon();
            box.accept();
        });
        // The click below leads to the file dialog and then to the warning, so both answers are
        // waiting by now.
        AnswerNextFileDialog(QString::fromStdString(path));
        QTest::mouseClick(FindButton(dialog, "Load ..."), Qt::LeftButton);
        QCOMPARE(message,
                 QString::fromStdString(path) +
                     QStringLiteral("\n\nThe palette file is damaged: it holds fewer colours than its count says."));
        QCOMPARE(icon, QMessageBox::Warning);
        QVERIFY(!dialog.Changed());
        // Not even the one colour that could be read may be taken over: the palette stays whole.
        QCOMPARE(dialog.Palette(), TestPalette(16));
    }

private:
    // The button is found by its visible text; the result is null when no button has it.
    static QPushButton* FindButton(QWidget& dialog, const char* text) {
        for (QPushButton* button : dialog.findChildren<QPushButton*>())
            if (button->text() == text) return button;
        return nullptr;
    }
};

KESTRIX_EDITOR_TEST(CPaletteTest)

#include "test_palette.moc"
