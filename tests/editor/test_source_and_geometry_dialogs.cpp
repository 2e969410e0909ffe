// The image-source, geometry, colour and text dialogs through the editor: each opened by its
// command, its controls set as a user sets them, Apply pressed; the picture must then be exactly
// what the effect gives for the same arguments, which is where an argument in the wrong place shows.
#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include "catalogue/command_list.h"
#include "dialogs/change_colour_dialog.h"
#include "dialogs/image_mask_dialog.h"
#include "dialogs/mirror_dialog.h"
#include "dialogs/picture_frame_dialog.h"
#include "dialogs/rotate_copies_dialog.h"
#include "dialogs/split_dialog.h"
#include "dialogs/text_frame_dialog.h"
#include "dialogs/texture_dialog.h"
#include "editor_support.h"
#include "effects/change_colour.h"
#include "effects/copies.h"
#include "effects/frames.h"
#include "effects/text_frame.h"
#include "kit/codecs/picture_files.h"
#include "platform/child_frame.h"
#include "platform/colour_button.h"
#include "platform/font_dialog.h"
#include "platform/image_button.h"
#include "platform/image_picker.h"
#include "platform/spin_edit.h"

namespace {

using CEngineRun = std::function<CEffectResult(CPicture& source, std::unique_ptr<CPicture>& output)>;

// Compares size first, then each pixel exactly, with no tolerance. Two pictures without pixels
// would count as the same, which is why ExpectEngineResult checks separately that its expected
// picture is valid.
bool SamePixels(const CPicture& a, const CPicture& b) {
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight()) return false;
    for (long y = 0; y < long(a.GetHeight()); ++y)
        for (long x = 0; x < long(a.GetWidth()); ++x)
            if (!(a.GetPixelColor(x, y, false) == b.GetPixelColor(x, y, false))) return false;
    return true;
}

// What the effect engine makes of the picture with those arguments.
CPicture EngineResult(const CPicture& before, const CEngineRun& run) {
    // Works on a copy because an effect may draw straight into its source, and the caller's
    // picture has to stay usable for later comparisons.
    CPicture source(before);
    std::unique_ptr<CPicture> output;
    // A failed effect gives an empty picture, which the caller's IsValid check turns into a test
    // failure.
    if (!run(source, output).Ok()) return CPicture();
    // An effect either fills output or changes source in place. Output counts when it is set;
    // DrawTextFrame, for instance, leaves it null and its result is read from source.
    return output ? *output : source;
}

// A small picture with no symmetry, written as PNG: row y from the bottom, column x.
std::string WritePattern(const std::string& path, uint32_t width, uint32_t height, COLORREF (*colour)(long x, long y)) {
    CPicture picture(width, height, 24);
    for (long y = 0; y < height; ++y)
        for (long x = 0; x < width; ++x) picture.SetPixelColor(x, y, colour(x, y));
    return SavePicture(picture, path, FORMAT_PNG) ? path : std::string();
}

// A control of a dialog by the name of its parameter.
template <class Control>
Control* Find(QWidget& dialog, const char* name) {
    // Finds the control by its type and object name together. A missing one ends the whole run
    // through qFatal, since QVERIFY cannot be used in a function that returns a value.
    auto* control = dialog.findChild<Control*>(QString::fromLatin1(name));
    if (!control) qFatal("no control %s", name);
    return control;
}

// Writes straight into the line edit. The same name also finds the CSpinEdit for a field such as
// "gap", which valuesOutOfRangeAreRefused uses.
void SetNumber(QWidget& dialog, const char* field, int value) {
    Find<QLineEdit>(dialog, field)->setText(QString::number(value));
}

}  // namespace

class CSourceAndGeometryDialogTest : public CEditorFixture {
    Q_OBJECT

    CPictureDocument* m_doc = nullptr;
    // Set by OpenPicture and then left alone. It is the input for each engine run and the picture
    // that Undo must bring back, so a test has to call OpenPicture before anything that compares.
    CPicture m_before;

    // Opens the test picture and keeps a copy of it as it was.
    void OpenPicture() {
        m_doc = OpenHopper();
        QVERIFY(m_doc);
        m_before = *m_doc->GetPicture();
    }

    // Runs the command; its dialog gets the controls set and Apply pressed.
    template <class Dialog>
    void ApplyThroughDialog(int command, std::function<void(Dialog&)> setControls) {
        // The handler is set up before Trigger, because the dialog opens and closes while the
        // command runs.
        WhenShown<Dialog>([setControls](Dialog& dialog) {
            setControls(dialog);
            // The controls' function may have closed the dialog itself, as the cancel test does,
            // and then Apply must not be pressed.
            if (dialog.isVisible()) dialog.ApplyButton()->click();
            // A dialog that stays open after Apply, for instance because it refused a value, is
            // closed here so that the command can return and the test can fail on the picture.
            if (dialog.isVisible()) dialog.reject();
        });
        Trigger(command);
    }

    // The document's picture is the engine's result, one undo step above the opening picture.
    void ExpectEngineResult(const CEngineRun& run) {
        // The engine starts from m_before, not from the document's picture, which already has the
        // effect applied.
        const CPicture expected = EngineResult(m_before, run);
        QVERIFY(expected.IsValid());
        QVERIFY(SamePixels(*m_doc->GetPicture(), expected));
        // Without this check an effect that changes nothing would pass, whatever arguments the
        // dialog handed over.
        QVERIFY(!SamePixels(*m_doc->GetPicture(), m_before));
        // A single Undo has to reach the opening picture; a dialog that recorded two steps would
        // stop at the one between. It also leaves the document ready for another round, which the
        // mask test's loop depends on.
        m_doc->OnUndo();
        QVERIFY(SamePixels(*m_doc->GetPicture(), m_before));
    }

    // The cast is unchecked, so the active frame must hold a picture view.
    CPictureView* ActiveView() { return static_cast<CPictureView*>(Frame().ActiveFrame()->View()); }

    // A left click on the active view at a viewport point.
    void ClickView(QPoint point) {
        // A scroll area receives its mouse events through the viewport, so they are sent there and
        // the point is in viewport coordinates.
        QWidget* viewport = ActiveView()->viewport();
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            // In a QMouseEvent the buttons held describe the state after the event, so the release
            // carries none while still naming the left button as its cause.
            const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
            QMouseEvent event(type, QPointF(point), QPointF(viewport->mapToGlobal(point)), Qt::LeftButton, held,
                              Qt::NoModifier);
            // sendEvent delivers at once and does not take ownership, which allows the event to
            // live on the stack.
            QApplication::sendEvent(viewport, &event);
        }
    }

private slots:
    // A value out of its range is refused with the standard message: the dialog stays, the picture
    // and the history are as they were.
    void valuesOutOfRangeAreRefused_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        // The numeric rows lie one step outside their range: 101 above 100, 201 above 200 and 0
        // below 1.
        QTest::newRow("texture opacity 101") << QStringLiteral("opacity") << QStringLiteral("101")
                                             << QStringLiteral("Please enter an integer between 0 and 100.");
        QTest::newRow("split into 201") << QStringLiteral("vertical") << QStringLiteral("201")
                                        << QStringLiteral("Please enter an integer between 1 and 200.");
        QTest::newRow("split gap 0") << QStringLiteral("gap") << QStringLiteral("0")
                                     << QStringLiteral("Please enter an integer between 1 and 100.");
        // Reading only the leading digit would give 7, which is within 1 to 100, so this row shows
        // that the whole text has to be a number.
        QTest::newRow("split gap not a number")
            << QStringLiteral("gap") << QStringLiteral("7a") << QStringLiteral("Please enter an integer.");
    }
    void valuesOutOfRangeAreRefused() {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        OpenPicture();
        QString shown;
        bool stayedOpen = false;
        // Takes the base class, so the same steps serve both the texture and the split dialog. The
        // findings go into locals and are checked after the command has returned.
        const auto refuse = [&](CEffectDialog& dialog) {
            auto* spin = Find<CSpinEdit>(dialog, qPrintable(field));
            spin->Edit()->setText(typed);
            // Set up inside the dialog's own handler and before the click, because the message box
            // opens while Apply is being handled.
            WhenShown<QMessageBox>([&](QMessageBox& box) {
                shown = box.text();
                box.accept();
            });
            dialog.ApplyButton()->click();
            // Has to be read before reject() hides the dialog. The focus must be on the refused
            // field, ready for correction.
            stayedOpen = dialog.isVisible() && dialog.focusWidget() == spin;
            dialog.reject();
        };
        // Of the fields in the table only "opacity" belongs to the texture dialog; the others are
        // in the split dialog.
        if (field == "opacity") {
            WhenShown<CTextureDialog>(refuse);
            Trigger(ID_BACKGROUND_TEXTURE);
        } else {
            WhenShown<CSplitDialog>(refuse);
            Trigger(ID_SPLIT_IMAGE);
        }
        QCOMPARE(shown, message);
        QVERIFY(stayedOpen);
        QVERIFY(SamePixels(*m_doc->GetPicture(), m_before));
        QCOMPARE(m_doc->History().Level(), 0);
    }

    // Three previews, then Cancel: the opening picture, no step left, the last preview on the redo
    // side; the values typed are still remembered.
    void cancelAfterPreviewsPutsThePictureBack() {
        OpenPicture();
        ApplyThroughDialog<CSplitDialog>(ID_SPLIT_IMAGE, [](CSplitDialog& dialog) {
            // Each preview has to start from the opening picture. If they piled up, the redo below
            // would show splits of 3, 5 and 9 on top of each other instead of the one with gap 9.
            for (const int gap : {3, 5, 9}) {
                SetNumber(dialog, "gap", gap);
                dialog.PreviewButton()->click();
            }
            // This closes the dialog, so ApplyThroughDialog skips its own click on Apply.
            dialog.CancelButton()->click();
        });
        QVERIFY(SamePixels(*m_doc->GetPicture(), m_before));
        QCOMPARE(m_doc->History().Level(), 0);
        QCOMPARE(m_app->State().m_settings.m_split_gap, 9);
        m_doc->OnRedo();
        const CPicture lastPreview = EngineResult(m_before, [](CPicture& source, std::unique_ptr<CPicture>& output) {
            // The counts 2 and 1 and the missing border are what the dialog starts with, since the
            // test types only the gap.
            return SplitImage(source, output, {2, 1, false, 0, 9});
        });
        QVERIFY(SamePixels(*m_doc->GetPicture(), lastPreview));
    }

    void imageMaskPassesMaskBackgroundFlagAndColourInOrder() {
        OpenPicture();
        // The mask and the background differ in size and colours, so exchanged paths would give
        // another picture. The products stay within a byte: x * 28 reaches 224 and y * 40 reaches
        // 240.
        const std::string mask = WritePattern(
            *m_folder / "mask.png", 9, 7, [](long x, long y) { return RGB(uint8_t(x * 28), uint8_t(y * 40), 200); });
        const std::string background = WritePattern(*m_folder / "background.png", 5, 3, [](long x, long y) {
            return RGB(uint8_t(y * 90), 30, uint8_t(x * 60));
        });
        // Both paths are set in both rounds, so only the checkbox decides whether the background
        // is used. Each round begins from the opening picture, thanks to the Undo in
        // ExpectEngineResult.
        for (const bool useBackground : {true, false}) {
            ApplyThroughDialog<CImageMaskDialog>(ID_IMAGE_MASK, [&](CImageMaskDialog& dialog) {
                Find<CImagePicker>(dialog, "mask")->SetPath(mask);
                Find<CImagePicker>(dialog, "background-image")->SetPath(background);
                Find<QCheckBox>(dialog, "background-image-use")->setChecked(useBackground);
                Find<CColorButton>(dialog, "colour")->SetColour(RGB(10, 160, 90));
            });
            ExpectEngineResult([&](CPicture& source, std::unique_ptr<CPicture>& output) {
                return ImageMask(source, output, {mask, background, useBackground, RGB(10, 160, 90)});
            });
        }
        const CSettings& settings = m_app->State().m_settings;
        QCOMPARE(settings.m_maskIt_bimg, mask);
        QCOMPARE(settings.m_maskIt_bimg2, background);
        // The settings hold the values of the last round, in which the background was switched
        // off.
        QCOMPARE(settings.m_maskIt_img, 0);
        QCOMPARE(settings.m_maskIt_bcol, RGB(10, 160, 90));
    }

    void pictureFramePassesItsFrame() {
        OpenPicture();
        // Columns and rows 4 to 11 are black, an 8 by 8 block inside a coloured border 4 pixels
        // wide. Red follows x and blue follows y, so a turned or mirrored frame would show.
        const std::string frame = WritePattern(*m_folder / "frame.png", 16, 16, [](long x, long y) {
            return x > 3 && x < 12 && y > 3 && y < 12 ? RGB(0, 0, 0) : RGB(uint8_t(x * 15), 90, uint8_t(y * 15));
        });
        ApplyThroughDialog<CPictureFrameDialog>(ID_PICTURE_FRAME, [&](CPictureFrameDialog& dialog) {
            Find<CImagePicker>(dialog, "frame")->SetPath(frame);
        });
        ExpectEngineResult(
            [&](CPicture& source, std::unique_ptr<CPicture>& output) { return PictureFrame(source, output, {frame}); });
        QCOMPARE(m_app->State().m_settings.m_picture_bimg, frame);
    }

    void texturePassesPathAndOpacity() {
        OpenPicture();
        // The colours stay within a byte: red runs from 0 to 180 and green from 250 down to 90.
        const std::string texture = WritePattern(*m_folder / "texture.png", 7, 5, [](long x, long y) {
            return RGB(uint8_t(x * 30), uint8_t(250 - y * 40), 5);
        });
        ApplyThroughDialog<CTextureDialog>(ID_BACKGROUND_TEXTURE, [&](CTextureDialog& dialog) {
            Find<CImagePicker>(dialog, "texture")->SetPath(texture);
            SetNumber(dialog, "opacity", 35);
        });
        ExpectEngineResult([&](CPicture& source, std::unique_ptr<CPicture>& output) {
            return BackgroundTexture(source, output, {texture, 35});
        });
        QCOMPARE(m_app->State().m_settings.m_texture_opacity, 35);
    }

    void mirrorPassesVerticalBeforeHorizontal() {
        OpenPicture();
        ApplyThroughDialog<CMirrorDialog>(ID_MIRROR_IMAGE, [](CMirrorDialog& dialog) {
            // Only one direction is on, so exchanged flags would mirror the other way; with both
            // on, the mistake would stay hidden. Both boxes are set, whatever state the dialog
            // opened in.
            Find<QCheckBox>(dialog, "horizontal")->setChecked(true);
            Find<QCheckBox>(dialog, "vertical")->setChecked(false);
        });
        ExpectEngineResult([](CPicture& source, std::unique_ptr<CPicture>& output) {
            return MirrorImage(source, output, {false, true});
        });
    }

    void splitPassesCountsBorderColourAndGap() {
        OpenPicture();
        ApplyThroughDialog<CSplitDialog>(ID_SPLIT_IMAGE, [](CSplitDialog& dialog) {
            // The numbers 3, 2 and 7 all differ, so any two of them exchanged would change the
            // result.
            SetNumber(dialog, "horizontal", 3);
            SetNumber(dialog, "vertical", 2);
            SetNumber(dialog, "gap", 7);
            Find<QCheckBox>(dialog, "border")->setChecked(true);
            Find<CColorButton>(dialog, "border-colour")->SetColour(RGB(250, 20, 120));
        });
        ExpectEngineResult([](CPicture& source, std::unique_ptr<CPicture>& output) {
            return SplitImage(source, output, {3, 2, true, RGB(250, 20, 120), 7});
        });
        const CSettings& settings = m_app->State().m_settings;
        QCOMPARE(settings.m_split_border, true);
        QCOMPARE(settings.m_split_gap, 7);
    }

    void rotatedCopiesPassCopiesAngleAndTheHiddenColour() {
        OpenPicture();
        // The dialog does not show this colour, so it can only come from the settings, and it has
        // to be there before the dialog opens.
        m_app->State().m_settings.m_spin_bcol = RGB(0, 200, 100);
        ApplyThroughDialog<CRotateCopiesDialog>(ID_ROTATED_COPIES, [](CRotateCopiesDialog& dialog) {
            // The button exists but is hidden; Find would have ended the run if it were missing.
            QVERIFY(!Find<CColorButton>(dialog, "colour")->isVisible());
            SetNumber(dialog, "copies", 2);
            // A negative angle also checks that the sign survives the way from the text field to
            // the effect.
            SetNumber(dialog, "angle", -30);
        });
        ExpectEngineResult([](CPicture& source, std::unique_ptr<CPicture>& output) {
            return RotatedCopies(source, output, {2, -30, RGB(0, 200, 100)});
        });
        QCOMPARE(m_app->State().m_settings.m_spin_angle, -30);
    }

    void textFrameDrawsWithTheChosenFontColourPlaceAndDistances() {
        OpenPicture();
        // Filled in from the dialog's values, because the face and weight depend on the fonts of
        // the machine that runs the test.
        CFontRecord font;
        COLORREF colour = 0;
        ApplyThroughDialog<CTextFrameDialog>(ID_TEXT_FRAME, [&](CTextFrameDialog& dialog) {
            QCOMPARE(dialog.ApplyButton()->text(), QStringLiteral("OK"));
            Find<QLineEdit>(dialog, "text")->setText(QStringLiteral("Kx"));
            Find<QRadioButton>(dialog, "position-5")->setChecked(true);
            SetNumber(dialog, "horz", 9);
            SetNumber(dialog, "vert", 31);
            // The font dialog opens from within the text dialog, so its handler must be waiting
            // before the font button is clicked below.
            WhenShown<CFontDialog>([](CFontDialog& fonts) {
                // Starting from the current font keeps its face and changes only the size and the
                // underline.
                QFont chosen = fonts.currentFont();
                chosen.setPointSize(16);
                chosen.setUnderline(true);
                fonts.setCurrentFont(chosen);
                fonts.SetColour(QColor(200, 30, 60));
                fonts.accept();
            });
            Find<CImageButton>(dialog, "font")->click();
            // The font's values as the dialog hands them to the tool.
            const std::map<std::string, ParamValue> values = dialog.Values();
            // at() throws if a name is missing and std::get throws if the type differs, so these
            // lines also check which names and types the dialog hands over.
            font.face = std::get<std::string>(values.at("font"));
            font.height = std::get<long>(values.at("height"));
            font.weight = std::get<long>(values.at("weight"));
            font.italic = std::get<bool>(values.at("italic"));
            font.underline = std::get<bool>(values.at("underline"));
            colour = std::get<COLORREF>(values.at("colour"));
        });
        QCOMPARE(colour, RGB(200, 30, 60));
        // The height is negative, as in a LOGFONT that gives the character height. 16 points are
        // about 21 pixels at 96 dpi, well beyond the limit of 10.
        QVERIFY(font.height < -10 && font.underline);
        ExpectEngineResult([&](CPicture& source, std::unique_ptr<CPicture>&) {
            // The members are set by name, so the two distances, 31 and 9, cannot be exchanged on
            // this side of the comparison.
            STextFrame frame;
            frame.text = "Kx";
            frame.face = font.face;
            frame.height = font.height;
            frame.weight = font.weight;
            frame.italic = font.italic;
            frame.underline = font.underline;
            frame.colour = colour;
            frame.position = 5;
            frame.edgeVertical = 31;
            frame.edgeHorizontal = 9;
            return DrawTextFrame(source, frame);
        });
        // Only the height is remembered of the font.
        const CSettings& settings = m_app->State().m_settings;
        QCOMPARE(settings.m_frameText_height, int(font.height));
        QCOMPARE(settings.m_frameText_pos, 5);
        QCOMPARE(settings.m_frameText_horz, 9);
        QCOMPARE(settings.m_frameText_vert, 31);
        QCOMPARE(settings.m_frameText_col, RGB(200, 30, 60));
    }

    // The pick: the colour under the click becomes the colour to change, and records nothing; Apply
    // changes it with the dialog's values as one step.
    void changeColourPickOpensTheDialogWithTheClickedColour() {
        OpenPicture();
        // The command opens no dialog yet; it only leaves a pick pending, and the next click on
        // the view completes it. ApplyThroughDialog therefore does not fit here.
        Trigger(ID_CHANGE_COLOUR);
        QCOMPARE(m_doc->PendingPick(), CPickKind::ChangeColour);
        const QPoint click(30, 20);
        const QPoint pixel = ActiveView()->ScreenToImage(click);
        // The view counts rows from the top and GetPixelColor from the bottom, hence height - 1 -
        // y: in a picture of 100 rows, row 20 becomes row 79.
        const COLORREF clicked =
            RGBQUADtoRGB(m_before.GetPixelColor(pixel.x(), long(m_before.GetHeight()) - 1 - pixel.y(), false));
        COLORREF offered = 0;
        // No history has the level -1, so the value shows if the dialog's handler did not run.
        int levelWhileOpen = -1;
        WhenShown<CChangeColourDialog>([&](CChangeColourDialog& dialog) {
            offered = Find<CColorButton>(dialog, "from")->Colour();
            levelWhileOpen = m_doc->History().Level();
            Find<CColorButton>(dialog, "to")->SetColour(RGB(20, 220, 40));
            SetNumber(dialog, "tolerance", 40);
            dialog.ApplyButton()->click();
        });
        ClickView(click);
        // Keeps processing events until the dialog has offered the colour, since it may open only
        // after the click has been handled.
        QTRY_COMPARE(offered, clicked);
        QCOMPARE(levelWhileOpen, 0);
        // One click uses up the pick, so later clicks on the view do not open the dialog again.
        QCOMPARE(m_doc->PendingPick(), CPickKind::None);
        QCOMPARE(m_doc->History().Level(), 1);
        // Runs after the checks on the history, because it ends by undoing the step they count.
        ExpectEngineResult([&](CPicture& source, std::unique_ptr<CPicture>& output) {
            return ChangeColour(source, output, {clicked, RGB(20, 220, 40), 40});
        });
        const CSettings& settings = m_app->State().m_settings;
        QCOMPARE(settings.m_colour_bcol, clicked);
        QCOMPARE(settings.m_colour_new_bcol, RGB(20, 220, 40));
        QCOMPARE(settings.m_colour_tr, 40);
    }

    // A click beside the picture offers the remembered colour and records nothing.
    void changeColourPickBesideThePictureOffersTheRememberedColour() {
        OpenPicture();
        m_app->State().m_settings.m_colour_bcol = RGB(1, 2, 3);
        // Makes the frame large enough for the lower right corner of the viewport to lie beside
        // the picture.
        Frame().ActiveFrame()->resize(600, 500);
        Trigger(ID_CHANGE_COLOUR);
        COLORREF offered = 0;
        WhenShown<CChangeColourDialog>([&](CChangeColourDialog& dialog) {
            offered = Find<CColorButton>(dialog, "from")->Colour();
            dialog.CancelButton()->click();
        });
        const QSize viewport = ActiveView()->viewport()->size();
        // Two pixels in from the corner is still inside the viewport but as far from the picture
        // as possible.
        ClickView(QPoint(viewport.width() - 2, viewport.height() - 2));
        // The colour offered starts as 0, which differs from the remembered one, so this really
        // waits for the dialog to open.
        QTRY_COMPARE(offered, RGB(1, 2, 3));
        QCOMPARE(m_doc->History().Level(), 0);
        QVERIFY(SamePixels(*m_doc->GetPicture(), m_before));
    }
};

KESTRIX_EDITOR_TEST(CSourceAndGeometryDialogTest)
#include "test_source_and_geometry_dialogs.moc"
