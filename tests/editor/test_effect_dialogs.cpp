/*
 * Works the effect dialogs as a user would and checks the picture, the undo history and the
 * remembered settings they leave. A case opens a picture, keeps a copy of it, and sets a handler
 * that fills in the dialog while the command that opened it is still waiting. Results are compared
 * pixel by pixel with a direct call of the effect or, for the whole catalogue, with the tool run
 * on the same values. Settings outlive a dialog, so within a case each dialog starts from what the
 * one before it stored, and the order of the rounds matters.
 */
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>
#include <set>

#include "app/app_commands.h"
#include "catalogue/command_list.h"
#include "catalogue/tools.h"
#include "dialogs/change_colour_dialog.h"
#include "dialogs/parameter_dialog.h"
#include "editor_support.h"
#include "effects/frames.h"
#include "kit/codecs/picture_files.h"
#include "platform/colour_button.h"
#include "platform/doc_template.h"
#include "platform/image_button.h"
#include "platform/image_picker.h"
#include "platform/spin_edit.h"

namespace {

// Sizes are compared first, which keeps the coordinates below valid for both pictures. Only red,
// green and blue count: pictures that differ in alpha or in bit depth alone are the same here.
bool SamePixels(const CPicture& a, const CPicture& b) {
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight()) return false;
    for (uint32_t y = 0; y < a.GetHeight(); ++y)
        for (uint32_t x = 0; x < a.GetWidth(); ++x) {
            const RGBQUAD p = a.GetPixelColor(x, y, false);
            const RGBQUAD q = b.GetPixelColor(x, y, false);
            if (p.rgbRed != q.rgbRed || p.rgbGreen != q.rgbGreen || p.rgbBlue != q.rgbBlue) return false;
        }
    return true;
}

// A field of a dialog by the name of its parameter.
template <class Control = QLineEdit>
Control* Find(QWidget& dialog, const QString& name) {
    auto* control = dialog.findChild<Control*>(name);
    // Ends the whole test program instead of returning null, so callers use the result without a
    // check. A renamed parameter shows up here with its name.
    if (!control) qFatal("no control %s", qPrintable(name));
    return control;
}

// QLineEdit does not apply a validator to text set from code, so a number outside the field's
// range gets through to the dialog's own check, which is what the refusal cases need.
void Type(QWidget& dialog, const QString& field, const QString& text) { Find(dialog, field)->setText(text); }

// One effect dialog as the protocol cases drive it: the command that opens it, the field they edit,
// the text that field refuses and the setting that remembers it.
struct SProtocolRow {
    const char* name;
    int command;
    const char* field;
    // Kept as text because it goes into the field as it stands. It has to lie outside the range
    // the dialog accepts, whereas 7, 12 and 17 must lie inside it.
    const char* refused;
    std::function<int(const CSettings&)> remembered;
};

// The data function and the test both index this one list, so a row number means the same in each.
// A new row needs a field for which 7 changes the picture and 12 gives a different result from 17;
// the protocol compares those pictures.
const std::vector<SProtocolRow>& ProtocolRows() {
    static const std::vector<SProtocolRow> rows = {
        {"solid frame", ID_SOLID_FRAME, "thickness", "301", [](const CSettings& s) { return s.m_frame_thickness; }},
        {"drop shadow", ID_DROP_SHADOW, "x", "-1", [](const CSettings& s) { return s.m_drop_shadow_x; }},
        {"3D border", ID_3D_FRAMES, "thickness", "1001", [](const CSettings& s) { return s.m_3d_thickness; }},
        {"indented box", ID_INDENTED_BOX, "opacity", "101", [](const CSettings& s) { return s.m_box_opacity; }},
        {"blend edges", ID_BLEND_EDGES, "size", "0", [](const CSettings& s) { return s.m_blurEdge_bs; }},
        {"split image", ID_SPLIT_IMAGE, "gap", "0", [](const CSettings& s) { return s.m_split_gap; }},
        // The editor took any number here once; it takes the command line's range now.
        {"rotated copies", ID_ROTATED_COPIES, "copies", "361", [](const CSettings& s) { return s.m_spin_copies; }},
        {"text frame", ID_TEXT_FRAME, "vert", "-1", [](const CSettings& s) { return s.m_frameText_vert; }},
    };
    return rows;
}

// One effect tool's case: the values set through its dialog, the same values the command line gives.
struct SToolCase {
    const char* name;
    int command;
    // Keyed by parameter name. A parameter left out is not touched in the dialog, and the direct
    // run of the tool is given the settings as they stood before the dialog opened.
    std::map<std::string, ParamValue> values;
};

// Sets a parameter's control to the value, found by the parameter's name.
void SetControl(CEffectDialog& dialog, const SParam& param, const ParamValue& value) {
    const QString name = QString::fromStdString(param.name);
    // The parameter's kind decides which type is read from the value, and std::get throws if the
    // value holds another one. Integers in the case tables are therefore written as long, 4L for
    // example.
    switch (param.kind) {
    case ParamKind::Integer:
        // An integer shown as radio buttons ticks the one of its value.
        if (auto* radio = dialog.findChild<QRadioButton*>(name + "-" + QString::number(std::get<long>(value))))
            radio->setChecked(true);
        else Find(dialog, name)->setText(QString::number(std::get<long>(value)));
        break;
    case ParamKind::Choice:
        // The button's name is the parameter's name, a dash and the value's text form; the fade
        // style of the blend is "style-fade".
        Find<QRadioButton>(dialog, name + "-" + QString::fromStdString(FormatParamValue(param, value)))
            ->setChecked(true);
        break;
    case ParamKind::Flag: Find<QCheckBox>(dialog, name)->setChecked(std::get<bool>(value)); break;
    case ParamKind::Colour: Find<CColorButton>(dialog, name)->SetColour(std::get<COLORREF>(value)); break;
    case ParamKind::Text: Find(dialog, name)->setText(QString::fromStdString(std::get<std::string>(value))); break;
    case ParamKind::Picture: {
        // An empty optional means no picture: the path in the picker is left alone and the box is
        // unticked. The box is looked up without Find because a picture parameter may have no
        // "-use" box, and that is no error.
        const auto& path = std::get<std::optional<std::string>>(value);
        if (path) Find<CImagePicker>(dialog, name)->SetPath(*path);
        if (auto* use = dialog.findChild<QCheckBox*>(name + "-use")) use->setChecked(path.has_value());
        break;
    }
    // Stops the run, so that a decimal parameter added to a tool cannot be passed over silently.
    case ParamKind::Real: qFatal("no effect dialog has a decimal field"); break;
    }
}

// A small picture with no symmetry, as a file.
std::string WritePattern(const std::string& path, uint32_t width, uint32_t height, int seed) {
    CPicture picture(width, height, 24);
    // Each channel depends on the position in its own way, so a flipped, turned or shifted result
    // does not match. With seed 0 the pixel (3, 2) gets red 33, green 26 and blue 7. The casts
    // wrap at 256: seed 90 in row 5 gives green 335, stored as 79.
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            picture.SetPixelColor(long(x), long(y),
                                  RGB(uint8_t(x * 11 + seed), uint8_t(y * 13 + seed * 3), uint8_t((x ^ y) * 7)));
    // An empty path reports that the file could not be written.
    return SavePicture(picture, path, FORMAT_PNG) ? path : std::string();
}

// Values each field takes in the cases: distinct, valid, and not the defaults.
constexpr int kValues[] = {7, 12, 17};

}  // namespace

// Holds one open document together with the state it was opened in. OpenPicture fills all three
// members, so a case has to call it before RunDialog's results are checked with
// ShowsOpeningPicture, which dereferences them. Cases that open their own document, or none, leave
// the members unset and use locals.
class CEffectDialogTest : public CEditorFixture {
    Q_OBJECT

    CPictureDocument* m_doc = nullptr;
    // A copy of its own, since the effects replace or alter the picture the document holds.
    std::unique_ptr<CPicture> m_opening;
    // History depths are checked relative to this one: one more after an effect, the same after
    // Cancel.
    int m_opening_level = 0;

    void OpenPicture() {
        // The scratch folder has no picture collection: the backgrounds are colours unless a case says otherwise.
        CSettings& settings = m_app->State().m_settings;
        // These hold the ticks of the "background-image-use" boxes. They must be set before a
        // dialog opens, because a dialog takes its first values from the settings.
        settings.m_frame_img = settings.m_drop_shadow_img = settings.m_blurEdge_img = 0;
        m_doc = OpenHopper();
        QVERIFY(m_doc);
        m_opening = std::make_unique<CPicture>(*m_doc->GetPicture());
        m_opening_level = m_doc->History().Level();
    }

    // Opens the command's dialog and does what the user does in it; the answer must close it.
    void RunDialog(int command, std::function<void(CEffectDialog&)> answer) {
        // The handler is set before the command is triggered, because Trigger does not return
        // until the dialog has closed. The flag catches a command that opened no dialog, in which
        // case none of the checks in the answer would have run. A failed check inside the answer
        // leaves the lambda, not the test case.
        bool answered = false;
        WhenShown<CEffectDialog>([&](CEffectDialog& dialog) {
            answered = true;
            answer(dialog);
        });
        Trigger(command);
        QVERIFY(answered);
    }

    bool ShowsOpeningPicture() const { return SamePixels(*m_doc->GetPicture(), *m_opening); }

    // QAbstractButton::click does nothing on a disabled button, so a click from code has no more
    // power than the user's.
    static void Click(QAbstractButton* button) { button->click(); }

private slots:
    void protocol_data() {
        QTest::addColumn<int>("row");
        // Qt Test calls protocol once for each row added here. Only the index travels through the
        // table, as QFETCH needs a type known to Qt's meta-type system and the row itself holds a
        // std::function.
        for (size_t i = 0; i < ProtocolRows().size(); ++i) QTest::newRow(ProtocolRows()[i].name) << static_cast<int>(i);
    }

    // Five rounds with the same dialog on one document. Each round ends with the opening picture
    // and the opening depth, which the next one relies on, while the remembered value goes on: 7
    // after the first, then 17, 12, 7, and still 7 after the refused value.
    void protocol() {
        QFETCH(int, row);
        const SProtocolRow& dialogRow = ProtocolRows()[static_cast<size_t>(row)];
        OpenPicture();
        const CSettings& settings = m_app->State().m_settings;

        // Apply without a preview: the effect once, one step.
        RunDialog(dialogRow.command, [&](CEffectDialog& dialog) {
            // The document is shown stretched for as long as the dialog is open, and goes back to
            // its own zoom once the dialog closes, as checked below.
            QVERIFY(m_doc->GetStretch());
            Type(dialog, dialogRow.field, QString::number(kValues[0]));
            Click(dialog.ApplyButton());
        });
        QCOMPARE(m_doc->History().Level(), m_opening_level + 1);
        QVERIFY(!ShowsOpeningPicture());
        QVERIFY(!m_doc->GetStretch());
        QCOMPARE(dialogRow.remembered(settings), kValues[0]);
        m_doc->OnUndo();
        QVERIFY(ShowsOpeningPicture());

        // Three previews, then Cancel: the opening picture, the same depth, the last preview on the redo side.
        std::unique_ptr<CPicture> lastPreview;
        RunDialog(dialogRow.command, [&](CEffectDialog& dialog) {
            for (const int value : kValues) {
                Type(dialog, dialogRow.field, QString::number(value));
                QVERIFY(dialog.OnPreview());
                // A preview takes the place of the one before it instead of adding a step: after
                // the third the depth is still one above the opening, not three.
                QCOMPARE(m_doc->History().Level(), m_opening_level + 1);
            }
            // Copied while the dialog is open, because Cancel takes the preview off the document.
            lastPreview = std::make_unique<CPicture>(*m_doc->GetPicture());
            Click(dialog.CancelButton());
        });
        QVERIFY(ShowsOpeningPicture());
        QCOMPARE(m_doc->History().Level(), m_opening_level);
        // Cancel gives up the picture but not the values: the field's last number, 17, is
        // remembered.
        QCOMPARE(dialogRow.remembered(settings), kValues[2]);
        QVERIFY(m_doc->History().CanRedo());
        m_doc->OnRedo();
        QVERIFY(SamePixels(*m_doc->GetPicture(), *lastPreview));
        // Back to the opening picture and depth after the redo, ready for the next round.
        m_doc->OnUndo();

        // Preview, then Apply with another value: one step, the applied value; Undo gives the opening picture.
        RunDialog(dialogRow.command, [&](CEffectDialog& dialog) {
            Type(dialog, dialogRow.field, QString::number(kValues[0]));
            QVERIFY(dialog.OnPreview());
            Type(dialog, dialogRow.field, QString::number(kValues[1]));
            Click(dialog.ApplyButton());
        });
        QCOMPARE(m_doc->History().Level(), m_opening_level + 1);
        // Apply has to use the 12 now in the field, so the result must differ from the preview
        // made with 17 in the round before. The second half waives the check should the two values
        // ever be made equal.
        QVERIFY(!SamePixels(*m_doc->GetPicture(), *lastPreview) || kValues[1] == kValues[2]);
        m_doc->OnUndo();
        QVERIFY(ShowsOpeningPicture());

        // Cancel without a preview: nothing changes but the remembered value.
        RunDialog(dialogRow.command, [&](CEffectDialog& dialog) {
            // The dialog opens with the 12 that the previous round applied, not with a default.
            QCOMPARE(Find(dialog, dialogRow.field)->text(), QString::number(kValues[1]));
            Type(dialog, dialogRow.field, QString::number(kValues[0]));
            Click(dialog.CancelButton());
        });
        QVERIFY(ShowsOpeningPicture());
        QCOMPARE(m_doc->History().Level(), m_opening_level);
        QCOMPARE(dialogRow.remembered(settings), kValues[0]);

        // A value the field refuses: the standard message, the focus on the field, no change.
        RunDialog(dialogRow.command, [&](CEffectDialog& dialog) {
            Type(dialog, dialogRow.field, QString::fromLatin1(dialogRow.refused));
            // One answer serves one box. Preview and Apply each check the field and each show the
            // message, so the handler is set again before the second call.
            AnswerNextMessageBox(QMessageBox::Ok);
            QVERIFY(!dialog.OnPreview());
            QVERIFY(!dialog.Previewed());
            AnswerNextMessageBox(QMessageBox::Ok);
            Click(dialog.ApplyButton());
            // A refused Apply must not close the dialog, so that the user can correct the value.
            QVERIFY(dialog.isVisible());
            Click(dialog.CancelButton());
        });
        QVERIFY(ShowsOpeningPicture());
        QCOMPARE(m_doc->History().Level(), m_opening_level);
        // The refused text was still in the field at Cancel, yet the remembered value stays at the
        // 7 of the previous round: an invalid number is never stored.
        QCOMPARE(dialogRow.remembered(settings), kValues[0]);
    }

    void solidFrameAppliesTheEnginesPixels() {
        OpenPicture();
        RunDialog(ID_SOLID_FRAME, [&](CEffectDialog& dialog) {
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Frame"));
            // Solid frame offers rounded corners and no "draw-border" box; the drop shadow case
            // checks the reverse.
            QVERIFY(Find<QCheckBox>(dialog, "rounded")->isVisibleTo(&dialog));
            QVERIFY(!dialog.findChild<QCheckBox*>(QStringLiteral("draw-border")));
            Type(dialog, "x", QStringLiteral("9"));
            Type(dialog, "y", QStringLiteral("21"));
            // Past the spin's 50: validation alone decides.
            Type(dialog, "thickness", QStringLiteral("60"));
            Find<QCheckBox>(dialog, "background-image-use")->setChecked(false);
            Find<QCheckBox>(dialog, "rounded")->setChecked(true);
            Find<CColorButton>(dialog, "background")->SetColour(RGB(10, 200, 30));
            Find<CColorButton>(dialog, "border-colour")->SetColour(RGB(240, 20, 90));
            Click(dialog.ApplyButton());
        });
        std::unique_ptr<CPicture> expected;
        // The values stand in the order of the effect's parameter struct, so they have to follow
        // the controls set above: x, y, thickness, background, border colour, image switch, image
        // path, rounded.
        QVERIFY(
            SolidFrame(*m_opening, expected, {9, 21, 60, RGB(10, 200, 30), RGB(240, 20, 90), false, "", true}).Ok());
        QVERIFY(SamePixels(*m_doc->GetPicture(), *expected));
        const CSettings& settings = m_app->State().m_settings;
        // Ticks are stored as the numbers 1 and 0, not as bool.
        QCOMPARE(settings.m_frame_rounded, 1);
        QCOMPARE(settings.m_frame_img, 0);
        QCOMPARE(settings.m_frame_bcol, RGB(240, 20, 90));
    }

    void dropShadowAppliesTheEnginesPixels() {
        OpenPicture();
        // The picture file in the scratch folder also serves as the background image.
        const std::string background = *m_folder / "hopper.png";
        RunDialog(ID_DROP_SHADOW, [&](CEffectDialog& dialog) {
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Drop Shadow"));
            QCOMPARE(Find<QLabel>(dialog, "shadow-colour-label")->text(), QStringLiteral("Shadow Colour"));
            QCOMPARE(Find<QLabel>(dialog, "thickness-label")->text(), QStringLiteral("Shadow Thickness"));
            QVERIFY(Find<QCheckBox>(dialog, "draw-border")->isVisibleTo(&dialog));
            QVERIFY(!dialog.findChild<QCheckBox*>(QStringLiteral("rounded")));
            Type(dialog, "x", QStringLiteral("30"));
            Type(dialog, "y", QStringLiteral("14"));
            Type(dialog, "thickness", QStringLiteral("11"));
            Find<QCheckBox>(dialog, "background-image-use")->setChecked(true);
            Find<CImagePicker>(dialog, "background-image")->SetPath(background);
            Find<QCheckBox>(dialog, "draw-border")->setChecked(true);
            Find<CColorButton>(dialog, "background")->SetColour(RGB(1, 2, 3));
            // The automatic colour is a value of its own. The dialog passes it on to the effect
            // and to the settings as it is, without turning it into a concrete colour first.
            Find<CColorButton>(dialog, "shadow-colour")->SetColour(CColorButton::kAutomaticColour);
            Click(dialog.ApplyButton());
        });
        std::unique_ptr<CPicture> expected;
        QVERIFY(DropShadow(*m_opening, expected,
                           {30, 14, 11, RGB(1, 2, 3), CColorButton::kAutomaticColour, true, background, true})
                    .Ok());
        QVERIFY(SamePixels(*m_doc->GetPicture(), *expected));
        const CSettings& settings = m_app->State().m_settings;
        QCOMPARE(settings.m_drop_shadow_bimg, background);
        QCOMPARE(settings.m_drop_shadow_border, 1);
        QCOMPARE(settings.m_drop_shadow_bcol, CColorButton::kAutomaticColour);
    }

    void border3DAppliesTheEnginesPixels() {
        OpenPicture();
        // Both variants run on the same document, so each ends with an undo; otherwise the second
        // border would be drawn around the first.
        for (const bool transparent : {false, true}) {
            RunDialog(ID_3D_FRAMES, [&](CEffectDialog& dialog) {
                QCOMPARE(dialog.windowTitle(), QStringLiteral("3D Border"));
                Find<QCheckBox>(dialog, "transparent")->setChecked(transparent);
                Type(dialog, "thickness", QStringLiteral("13"));
                Find<CColorButton>(dialog, "colour")->SetColour(RGB(200, 50, 50));
                Click(dialog.ApplyButton());
            });
            // The effect gets a copy it may change. It either fills the second argument with a new
            // picture or leaves that null and works on the source itself, hence the choice in the
            // comparison below.
            CPicture source(*m_opening);
            std::unique_ptr<CPicture> expected;
            QVERIFY(Border3D(source, expected, {0, 0, 13, RGB(200, 50, 50), transparent, true}).Ok());
            QVERIFY(SamePixels(*m_doc->GetPicture(), expected ? *expected : source));
            m_doc->OnUndo();
        }
    }

    void boxAppliesTheEnginesPixels() {
        OpenPicture();
        RunDialog(ID_INDENTED_BOX, [&](CEffectDialog& dialog) {
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Box"));
            Type(dialog, "top", QStringLiteral("5"));
            // A negative number is a valid entry in this field: it reaches the effect unchanged
            // and is remembered as -1.
            Type(dialog, "bottom", QStringLiteral("-1"));
            Type(dialog, "left", QStringLiteral("30"));
            Type(dialog, "right", QStringLiteral("2"));
            Type(dialog, "size", QStringLiteral("6"));
            Type(dialog, "opacity", QStringLiteral("35"));
            Find<CColorButton>(dialog, "colour")->SetColour(RGB(40, 40, 200));
            Click(dialog.ApplyButton());
        });
        std::unique_ptr<CPicture> expected;
        QVERIFY(IndentedBox(*m_opening, expected, {5, -1, 30, 2, 6, RGB(40, 40, 200), 35}).Ok());
        QVERIFY(SamePixels(*m_doc->GetPicture(), *expected));
        QCOMPARE(m_app->State().m_settings.m_box_bottom, -1);
    }

    void blendEdgesAppliesTheEnginesPixels() {
        OpenPicture();
        RunDialog(ID_BLEND_EDGES, [&](CEffectDialog& dialog) {
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Blend Edges"));
            Type(dialog, "size", QStringLiteral("23"));
            Find<QRadioButton>(dialog, "style-fade")->setChecked(true);
            Find<QCheckBox>(dialog, "background-image-use")->setChecked(false);
            Find<CColorButton>(dialog, "colour")->SetColour(RGB(150, 150, 200));
            Click(dialog.ApplyButton());
        });
        // Blend edges works in place.
        CPicture expected(*m_opening);
        // Stays null, since the result is written into the first argument; the call needs it all
        // the same.
        std::unique_ptr<CPicture> none;
        QVERIFY(BlendEdges(expected, none, {23, RGB(150, 150, 200), false, "", BLEND_FADE}).Ok());
        QVERIFY(SamePixels(*m_doc->GetPicture(), expected));
        // The braces turn the constant into an int, because QCOMPARE needs both sides to have the
        // same type.
        QCOMPARE(m_app->State().m_settings.m_blurEdge_choice, int{BLEND_FADE});
    }

    void aPictureSwitchedOffKeepsItsFile() {
        OpenPicture();
        const std::string chosen = *m_folder / "hopper.png";
        CSettings& settings = m_app->State().m_settings;
        settings.m_frame_img = 0;
        // The file does not exist, and the picker must show its path all the same.
        settings.m_frame_bimg = "/nowhere/old.png";
        RunDialog(ID_SOLID_FRAME, [&](CEffectDialog& dialog) {
            QCOMPARE(Find<CImagePicker>(dialog, "background-image")->Path(), settings.m_frame_bimg);
            // Choosing a file does not tick the box. After Cancel the switch is therefore still 0,
            // while the new path is remembered for the next time the picture is switched on.
            Find<CImagePicker>(dialog, "background-image")->SetPath(chosen);
            Click(dialog.CancelButton());
        });
        QCOMPARE(settings.m_frame_img, 0);
        QCOMPARE(settings.m_frame_bimg, chosen);
    }

    void unreadableBackgroundShowsTheEffectsErrorAndKeepsThePicture() {
        OpenPicture();
        const std::string missing = *m_folder / "missing.jpg";
        QString message;
        RunDialog(ID_SOLID_FRAME, [&](CEffectDialog& dialog) {
            auto* picker = Find<CImagePicker>(dialog, "background-image");
            Find<QCheckBox>(dialog, "background-image-use")->setChecked(true);
            picker->SetPath(missing);
            // An unreadable file gives an empty thumbnail and no message.
            QVERIFY(picker->ThumbnailButton()->icon().isNull());
            // Set only after the path has been chosen, so the message caught here is the one from
            // Apply.
            WhenShown<QMessageBox>([&](QMessageBox& box) {
                message = box.text();
                box.accept();
            });
            Click(dialog.ApplyButton());
            // A failing effect leaves the dialog open for another try and, as the depth shows at
            // the end, adds no step to the history.
            QVERIFY(dialog.isVisible());
            Click(dialog.CancelButton());
        });
        QVERIFY2(message.contains(QStringLiteral("missing.jpg")), qPrintable(message));
        QVERIFY(ShowsOpeningPicture());
        QCOMPARE(m_doc->History().Level(), m_opening_level);
    }

    // The button does not follow the box when the dialog opens: it starts enabled although the box
    // is unticked. Only clicks tie the two together, so ticking leaves it enabled and unticking
    // disables it.
    void selectStaysEnabledUntilTheBoxIsClicked() {
        OpenPicture();
        m_app->State().m_settings.m_frame_img = 0;
        RunDialog(ID_SOLID_FRAME, [&](CEffectDialog& dialog) {
            QPushButton* select = Find<CImagePicker>(dialog, "background-image")->SelectButton();
            auto* useBox = Find<QCheckBox>(dialog, "background-image-use");
            QVERIFY(!useBox->isChecked());
            QVERIFY(select->isEnabled());
            useBox->click();
            QVERIFY(select->isEnabled());
            useBox->click();
            QVERIFY(!select->isEnabled());
            // Escape rejects a dialog as its Cancel button does, and the handler has to close it
            // before it returns.
            QTest::keyClick(&dialog, Qt::Key_Escape);
        });
        QCOMPARE(m_doc->History().Level(), m_opening_level);
    }

    void selectTakesTheChosenFileAndItsThumbnail() {
        OpenPicture();
        const std::string chosen = *m_folder / "hopper.png";
        RunDialog(ID_BLEND_EDGES, [&](CEffectDialog& dialog) {
            auto* picker = Find<CImagePicker>(dialog, "background-image");
            // First a cancelled choice, which must report false and keep the path, then a
            // confirmed one.
            WhenShown<QFileDialog>([](QFileDialog& files) { files.reject(); });
            const std::string before = picker->Path();
            QVERIFY(!picker->Select());
            QCOMPARE(picker->Path(), before);
            AnswerNextFileDialog(QString::fromStdString(chosen));
            QVERIFY(picker->Select());
            QCOMPARE(picker->Path(), chosen);
            // QList::value gives an invalid size for an empty list, so a missing thumbnail fails
            // the comparison instead of reading past the end.
            QCOMPARE(picker->ThumbnailButton()->icon().availableSizes().value(0), QSize(50, 50));
            Click(dialog.CancelButton());
        });
        // The chosen path is remembered even though the dialog was cancelled.
        QCOMPARE(m_app->State().m_settings.m_blurEdge_bimg, chosen);
    }

    // Each picker says what it picks and shows every picture of its collection, whatever the format;
    // choosing another type there never renames the file.
    void pickersShowEveryPictureUnderTitlesOfTheirOwn() {
        OpenPicture();
        const struct {
            int command;
            const char* param;
            const char* title;
        } pickers[] = {{ID_BLEND_EDGES, "background-image", "Open background image"},
                       {ID_IMAGE_MASK, "mask", "Open mask image"},
                       {ID_PICTURE_FRAME, "frame", "Open frame image"},
                       {ID_BACKGROUND_TEXTURE, "texture", "Open texture image"}};
        for (const auto& picker : pickers) {
            QString title, filter, nameAfterTypeChange, name;
            RunDialog(picker.command, [&](CEffectDialog& dialog) {
                // This handler is set while the effect dialog is open, as the file dialog appears
                // on top of it. It only collects the texts; they are compared after both dialogs
                // have closed.
                WhenShown<QFileDialog>([&](QFileDialog& files) {
                    title = files.windowTitle();
                    filter = files.selectedNameFilter();
                    // These are the object names of widgets inside Qt's own file dialog; a native
                    // one would have no such children to find.
                    auto* nameBox = files.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                    name = nameBox->text();
                    auto* types = files.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
                    const int png = types->findText(QStringLiteral("PNG"), Qt::MatchStartsWith);
                    types->setCurrentIndex(png);
                    // Setting the index from code does not emit activated, which Qt sends when the
                    // user picks an entry. It is sent by hand so that the dialog reacts as it
                    // would to a real choice.
                    emit types->activated(png);
                    nameAfterTypeChange = nameBox->text();
                    files.reject();
                });
                Find<CImagePicker>(dialog, picker.param)->Select();
                Click(dialog.CancelButton());
            });
            QCOMPARE(title, QString::fromLatin1(picker.title));
            QVERIFY2(filter.startsWith(QStringLiteral("Supported files")) && filter.contains(QStringLiteral("*.png")) &&
                         filter.contains(QStringLiteral("*.jpg")),
                     qPrintable(filter));
            QCOMPARE(nameAfterTypeChange, name);
        }
    }

    // Every effect dialog's Apply gives, pixel for pixel, what the command line's run of its tool
    // gives with the same values on the same picture.
    void everyEffectDialogAppliesItsToolAsTheCommandLineRunsIt() {
        // The three pictures differ in size and seed, so that swapping one for another, or width
        // for height, changes the result.
        const std::string picturePath = WritePattern(*m_folder / "small.png", 24, 17, 0);
        // Declared as optional because that is the type SetControl reads for a picture parameter;
        // the empty one below stands for no picture.
        const std::optional<std::string> mask = WritePattern(*m_folder / "mask.png", 9, 7, 40);
        const std::optional<std::string> tile = WritePattern(*m_folder / "tile.png", 5, 6, 90);
        const std::optional<std::string> none;
        const SToolCase cases[] = {
            {"solid frame",
             ID_SOLID_FRAME,
             {{"x", 4L},
              {"y", 3L},
              {"thickness", 2L},
              {"background", RGB(9, 80, 200)},
              {"border-colour", RGB(250, 10, 10)},
              {"background-image", none},
              {"rounded", true}}},
            {"solid frame on a tiled background",
             ID_SOLID_FRAME,
             {{"x", 6L}, {"y", 1L}, {"thickness", 1L}, {"background-image", tile}, {"rounded", false}}},
            {"drop shadow",
             ID_DROP_SHADOW,
             {{"x", 5L},
              {"y", 6L},
              {"thickness", 3L},
              {"background", RGB(1, 2, 3)},
              {"shadow-colour", RGB(90, 90, 90)},
              {"background-image", none},
              {"draw-border", true}}},
            {"3D border", ID_3D_FRAMES, {{"thickness", 4L}, {"colour", RGB(30, 200, 90)}, {"transparent", false}}},
            {"3D border of the picture's edges", ID_3D_FRAMES, {{"thickness", 3L}, {"transparent", true}}},
            {"indented box",
             ID_INDENTED_BOX,
             {{"top", 2L},
              {"bottom", -1L},
              {"left", 3L},
              {"right", 0L},
              {"size", 2L},
              {"colour", RGB(0, 0, 255)},
              {"opacity", 40L}}},
            {"blend edges",
             ID_BLEND_EDGES,
             {{"size", 5L}, {"style", long{BLEND_FADE}}, {"colour", RGB(200, 200, 0)}, {"background-image", none}}},
            {"blend edges into a picture",
             ID_BLEND_EDGES,
             {{"size", 4L}, {"style", long{BLEND_FADE}}, {"background-image", tile}}},
            {"image mask", ID_IMAGE_MASK, {{"mask", mask}, {"colour", RGB(10, 20, 30)}, {"background-image", none}}},
            {"image mask over a picture", ID_IMAGE_MASK, {{"mask", mask}, {"background-image", tile}}},
            {"picture frame", ID_PICTURE_FRAME, {{"frame", mask}}},
            {"text frame", ID_TEXT_FRAME, {{"text", std::string("Kx")}, {"position", 4L}, {"horz", 2L}, {"vert", 3L}}},
            {"texture", ID_BACKGROUND_TEXTURE, {{"texture", tile}, {"opacity", 35L}}},
            {"mirror", ID_MIRROR_IMAGE, {{"horizontal", true}, {"vertical", true}}},
            {"split",
             ID_SPLIT_IMAGE,
             {{"horizontal", 3L}, {"vertical", 2L}, {"gap", 2L}, {"border", true}, {"border-colour", RGB(0, 255, 0)}}},
            {"rotated copies", ID_ROTATED_COPIES, {{"copies", 3L}, {"angle", 25L}}},
            {"change colour", ID_CHANGE_COLOUR, {{"from", RGB(0, 0, 0)}, {"to", RGB(0, 200, 0)}, {"tolerance", 60L}}},
        };
        CPictureDocument* doc = m_app->Template()->OpenDocumentFile(picturePath);
        QVERIFY(doc);
        // Every case starts from this picture: the dialog through the undo at the end of the loop,
        // the direct run through a fresh copy.
        const CPicture opening(*doc->GetPicture());
        std::set<int> commands;
        for (const SToolCase& c : cases) {
            const STool* tool = FindToolByCommand(c.command);
            QVERIFY2(tool, c.name);
            commands.insert(c.command);
            // Copied before the dialog opens, because Apply stores its values. Both runs must draw
            // parameters missing from the case from the same settings.
            const CSettings settings = m_app->State().m_settings;
            bool answered = false;
            WhenShown<CEffectDialog>([&](CEffectDialog& dialog) {
                answered = true;
                for (const auto& [name, value] : c.values)
                    SetControl(dialog, CatalogueParam(*tool, name.c_str()), value);
                Click(dialog.ApplyButton());
                // If Apply failed, the dialog is still open. Closing it lets the command return,
                // so the case fails at the checks below instead of hanging.
                if (dialog.isVisible()) dialog.reject();
            });
            // This dialog is opened directly, since it needs the colour to replace at the start;
            // the case supplies its "from" value.
            if (c.command == ID_CHANGE_COLOUR)
                OpenChangeColourDialog(*doc, std::get<COLORREF>(c.values.at("from")), nullptr);
            else Trigger(c.command);
            QVERIFY2(answered, c.name);

            // The tool works on this copy through the input struct, so after the run it holds the
            // picture the document is compared with.
            CPicture expected(opening);
            const CArguments args(tool->params, c.values, settings, expected);
            SToolInput input{expected, args, settings};
            std::string error;
            QVERIFY2(tool->run(input, error), (std::string(c.name) + ": " + error).c_str());
            // The document is opened once for all cases, so its depth is 0 before each. A depth of
            // 1 proves that Apply made a single step and that the previous case was undone.
            QVERIFY2(doc->History().Level() == 1, c.name);
            QVERIFY2(SamePixels(*doc->GetPicture(), expected), c.name);
            doc->OnUndo();
        }
        // Every effect command that opens a dialog has its case.
        for (const STool& tool : EffectTools())
            if (tool.command && !tool.params.empty()) QVERIFY2(commands.count(tool.command), tool.name.c_str());
    }

    void noPictureOpensNoDialog() {
        // A document still waiting for its picture, as a download's is.
        QVERIFY(m_app->Template()->OpenDocumentFile({}));
        CPictureDocument* empty = Frame().ActiveDocument();
        QVERIFY(empty && !empty->HasPicture());
        // The rules leave the command enabled here, so it is the command itself that has to do
        // without a dialog when there is no picture.
        QVERIFY(Shown(ID_SOLID_FRAME)->isEnabled());
        Trigger(ID_SOLID_FRAME);
        for (QWidget* widget : QApplication::topLevelWidgets()) QVERIFY(!qobject_cast<CEffectDialog*>(widget));
    }

    void colourPopupOffersAutomaticAndMoreColours() {
        CColorButton button;
        button.SetColour(RGB(1, 2, 3));
        CColourPopup* popup = button.ShowPopup();
        popup->findChild<QPushButton*>(QStringLiteral("automatic"))->click();
        QCOMPARE(button.Colour(), CColorButton::kAutomaticColour);

        // A cancelled colour dialog keeps the colour; a confirmed one takes its choice.
        WhenShown<QColorDialog>([](QColorDialog& dialog) { dialog.reject(); });
        button.ShowPopup()->ChooseMore();
        QCOMPARE(button.Colour(), CColorButton::kAutomaticColour);
        WhenShown<QColorDialog>([](QColorDialog& dialog) {
            dialog.setCurrentColor(QColor(10, 20, 30));
            dialog.accept();
        });
        // ChooseMore waits for the colour dialog, so its handler is already in place, and the
        // popup is asked for anew for each choice.
        button.ShowPopup()->ChooseMore();
        QCOMPARE(button.Colour(), RGB(10, 20, 30));
    }
};

KESTRIX_EDITOR_TEST(CEffectDialogTest)
#include "test_effect_dialogs.moc"
