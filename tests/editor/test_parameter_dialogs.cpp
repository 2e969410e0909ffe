/*
 * Checks the dialogs that ask for a tool's parameters: their presets, the request they build, how
 * they refuse bad input and what happens once the command runs. One test builds dialogs directly
 * and compares their requests with a table, without running a tool. The menu tests queue an
 * answer, trigger the command and, for the tools that run on the worker, wait until the document
 * is no longer busy before looking at the picture. Combine and FFT are checked by the new
 * documents they open. The settings object is shared by the dialogs, so tests set the fields that
 * decide a preset before they rely on it.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include "catalogue/tools.h"
#include "dialogs/channel_dialogs.h"
#include "dialogs/picture_dialogs.h"
#include "dialogs/resize_dialog.h"
#include "document/commands.h"
#include "editor_support.h"
#include "kit/codecs/picture_files.h"
#include "platform/child_frame.h"
#include "platform/doc_template.h"

namespace {

using Values = std::map<std::string, ParamValue>;

// What the user does to one control: types text into an edit, ticks a button or picks a combo row.
struct SAction {
    const char* control;
    // Buttons need no text, so an action such as {"bpp-8"} names the control alone.
    QString text = {};
};

template <typename Widget>
Widget* Control(QWidget& dialog, const char* name) {
    auto* widget = dialog.findChild<Widget*>(QString::fromLatin1(name));
    // QVERIFY returns without a value and so cannot be used in a function that returns a pointer;
    // a missing control is named in a warning instead.
    if (!widget) qWarning("no control %s", name);
    return widget;
}

void Perform(QWidget& dialog, const SAction& action) {
    const QString name = QString::fromLatin1(action.control);
    // The kind of control found under the name decides what the action does, so a table row needs
    // only the name and perhaps a text.
    if (auto* edit = dialog.findChild<QLineEdit*>(name)) {
        edit->selectAll();
        QTest::keyClicks(edit, action.text);
    } else if (auto* combo = dialog.findChild<QComboBox*>(name)) {
        // On a combo box that cannot be edited this picks the row with exactly that text; a text
        // that no row has leaves the selection as it was.
        combo->setCurrentText(action.text);
    } else if (auto* button = dialog.findChild<QAbstractButton*>(name)) {
        // A click toggles a check box rather than setting it, so the outcome depends on its state
        // before; a radio button simply becomes the chosen one.
        button->click();
    } else {
        QFAIL(qPrintable("no control " + name));
    }
}

void PressOk(QWidget& dialog) { Control<QPushButton>(dialog, "ok")->click(); }

// Used for the message when two sets of values differ. The map is sorted by name, so both sides
// list their values in the same order.
std::string Describe(const Values& values) {
    std::string text;
    for (const auto& [name, value] : values)
        text += name + "=" +
                std::visit(
                    [](const auto& v) -> std::string {
                        using T = std::decay_t<decltype(v)>;
                        // The decay above matters: v is a const reference, and is_arithmetic is
                        // false for reference types. Flags print as 0 or 1, and doubles with six
                        // decimals, so -0.0004 becomes -0.000400.
                        if constexpr (std::is_arithmetic_v<T>) return std::to_string(v);
                        else return "?";
                    },
                    value) +
                " ";
    return text;
}

}  // namespace

class CParameterDialogTest : public CEditorFixture {
    Q_OBJECT

    // A 24-bit picture of that size, opened as a document.
    CPictureDocument* OpenPicture(const char* name, uint32_t width, uint32_t height) {
        const std::string path = *m_folder / name;
        CPicture picture(width, height, 24);
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x)
                picture.SetPixelColor(long(x), long(y), RGB(uint8_t(x), uint8_t(y), uint8_t(x + y)));
        // The casts wrap at 256, so x 200 with y 100 gives blue 300 - 256 = 44. PNG loses nothing,
        // so the opened document has these very pixels. The result is null when saving fails.
        if (!SavePicture(picture, path, FORMAT_PNG)) return nullptr;
        return m_app->Template()->OpenDocumentFile(path);
    }

    // The macro keeps the event loop running while it waits, so work handed back to this thread
    // can be finished; after 20 seconds the test fails.
    void WaitForWorker(CPictureDocument& doc) { QTRY_VERIFY_WITH_TIMEOUT(!doc.IsBusy(), 20000); }

    size_t DocumentCount() { return m_app->Template()->Frames().size(); }

    // Newly opened documents are expected at the end of the frame list. The list must not be
    // empty.
    CPictureDocument* LastDocument() { return &m_app->Template()->Frames().back()->Document(); }

private slots:
    void presetsAndResultsOfEveryDialog() {
        CPictureDocument* doc = OpenHopper();
        QVERIFY(doc);
        // Both settings decide how the resize dialog opens. With scale off, the first resize case
        // gets width and height, and the click on scale-use in a later one ticks the box.
        m_app->State().m_settings.m_resize_scale = false;
        m_app->State().m_settings.m_resize_keep = false;
        const CPicture& picture = *doc->GetPicture();
        // The threshold dialog opens on the picture's own mean, cut to a whole number.
        const long mean = static_cast<long>(picture.Mean());
        struct SCase {
            int command;
            std::vector<SAction> actions;
            const char* tool;
            Values values;
        };
        // A row without actions checks the presets, the others what the controls change. The types
        // count as well: a variant holding 1L differs from one holding 1.0 or true, hence the L on
        // whole numbers. Ticking scale-use replaces width and height by scale in the request, and
        // shift-rgb makes the colorize dialog ask for another tool.
        const SCase cases[] = {
            {ID_ROTATE, {}, "rotate", {{"angle", 12.345}}},
            {ID_ROTATE, {{"angle", "-0.0004"}}, "rotate", {{"angle", -0.0004}}},
            {ID_RESIZE, {}, "resize", {{"width", 128L}, {"height", 128L}, {"method", 1L}}},
            {ID_RESIZE,
             {{"width", "40"}, {"height", "30"}, {"method-bicubic"}},
             "resize",
             {{"width", 40L}, {"height", 30L}, {"method", 2L}}},
            {ID_RESIZE,
             {{"scale-use"}, {"scale", "0.75"}, {"method-bilinear"}},
             "resize",
             {{"scale", 0.75}, {"method", 0L}}},
            {ID_DECREASE_BPP, {}, "decrease-bpp", {{"bpp", 4L}, {"optimized", true}, {"error-diffusion", false}}},
            {ID_DECREASE_BPP,
             {{"bpp-8"}, {"optimized-0"}, {"error-diffusion"}},
             "decrease-bpp",
             {{"bpp", 8L}, {"optimized", false}, {"error-diffusion", true}}},
            {ID_DECREASE_BPP,
             {{"bpp-1"}},
             "decrease-bpp",
             {{"bpp", 1L}, {"optimized", true}, {"error-diffusion", false}}},
            {ID_INCREASE_BPP, {}, "increase-bpp", {{"bpp", 24L}}},
            {ID_INCREASE_BPP, {{"bpp-8"}}, "increase-bpp", {{"bpp", 8L}}},
            {ID_DITHER, {}, "dither", {{"method", 0L}}},
            {ID_DITHER, {{"method-ordered"}}, "dither", {{"method", 1L}}},
            {ID_THRESHOLD, {}, "threshold", {{"level", mean}}},
            {ID_THRESHOLD, {{"level", "200"}}, "threshold", {{"level", 200L}}},
            {ID_COLORIZE, {}, "colorize", {{"hue", 12L}, {"saturation", 50L}}},
            {ID_COLORIZE, {{"shift-rgb"}}, "shift-rgb", {{"red", 50L}, {"green", 0L}, {"blue", -50L}}},
            {ID_GAMMA, {}, "gamma", {{"gamma", 1.23}}},
            {ID_REPAIR, {}, "repair", {{"radius", 0.25}, {"iterations", 2L}, {"space", 0L}}},
            {ID_REPAIR,
             {{"space", "YIQ"}, {"radius", "0.5"}, {"iterations", "50"}},
             "repair",
             {{"radius", 0.5}, {"iterations", 50L}, {"space", 3L}}},
            {ID_ALPHA_OPACITY, {}, "opacity", {{"level", 255L}}},
            {ID_ALPHA_OPACITY, {{"level", "0"}}, "opacity", {{"level", 0L}}},
        };
        for (const SCase& c : cases) {
            // The dialog is built without a parent and merely shown, not run modally, so the test
            // works on it directly and no handler is queued.
            const std::unique_ptr<CToolDialog> dialog =
                MakeToolDialog(c.command, CPresets(m_app->State().m_settings, picture), nullptr);
            QVERIFY(dialog);
            dialog->show();
            for (const SAction& action : c.actions) Perform(*dialog, action);
            PressOk(*dialog);
            // A refused value would leave the dialog open, so the result is checked before the
            // request is read.
            QCOMPARE(dialog->result(), int(QDialog::Accepted));
            const SToolRequest request = dialog->Request();
            QCOMPARE(request.tool->name, std::string(c.tool));
            // This holds for shift-rgb too: its tool belongs to the same menu command as colorize.
            QCOMPARE(request.tool->command, c.command);
            // Whole maps are compared, so a value too many or too few fails just like a wrong one.
            if (request.values != c.values)
                QFAIL(qPrintable(QString::fromStdString(request.tool->name + ": " + Describe(request.values) +
                                                        "instead of " + Describe(c.values))));
        }
    }

    void colorizeTakesOnlyTheChosenModesValues() {
        CPictureDocument* doc = OpenHopper();
        QVERIFY(doc);
        const std::unique_ptr<CToolDialog> dialog =
            MakeToolDialog(ID_COLORIZE, CPresets(m_app->State().m_settings, *doc->GetPicture()), nullptr);
        dialog->show();
        const auto takes = [&dialog](const char* name) { return Control<QLineEdit>(*dialog, name)->isEnabled(); };
        // The dialog opens in the hue and saturation mode; the three shift fields become usable
        // only when the other mode is chosen.
        QVERIFY(takes("hue") && takes("saturation") && !takes("red") && !takes("green") && !takes("blue"));
        Perform(*dialog, {"shift-rgb"});
        QVERIFY(!takes("hue") && !takes("saturation") && takes("red") && takes("green") && takes("blue"));
    }

    void aBadValueKeepsTheDialogOpenAndCancelChangesNothing() {
        CPictureDocument* doc = OpenHopper();
        QVERIFY(doc);
        struct SBad {
            int command;
            SAction action;
            QString message;
        };
        // 256 and 51 are each one above the upper limit, and x is no number at all, which gets a
        // message without a range.
        const SBad cases[] = {
            {ID_THRESHOLD, {"level", "256"}, "Please enter an integer between 0 and 255."},
            {ID_REPAIR, {"iterations", "51"}, "Please enter an integer between 1 and 50."},
            {ID_GAMMA, {"gamma", "x"}, "Please enter a number."},
        };
        for (const SBad& c : cases) {
            QString shown;
            // Two dialogs open inside one command: the tool's dialog first, then this box during
            // its OK. Both handlers must therefore be queued before Trigger.
            WhenShown<QMessageBox>([&shown](QMessageBox& box) {
                shown = box.text();
                box.accept();
            });
            WhenShown<CToolDialog>([&c](CToolDialog& dialog) {
                Perform(dialog, c.action);
                PressOk(dialog);
                // By now the box has been closed, and the dialog must still be there for another
                // try.
                QVERIFY(dialog.isVisible());
                // Without this Cancel the dialog would stay open and Trigger would not return.
                Control<QPushButton>(dialog, "cancel")->click();
            });
            Trigger(c.command);
            QCOMPARE(shown, c.message);
        }
        // Checked after all three commands: none of them may have left an undo step.
        QCOMPARE(doc->History().Level(), 0);
        QVERIFY(!doc->IsBusy());
    }

    void menuCommandsRunTheirToolOnTheWorker() {
        CPictureDocument* doc = OpenPicture("wide.png", 201, 101);
        QVERIFY(doc);
        // Scale must be off at the start because the click on scale-use below toggles it.
        m_app->State().m_settings.m_resize_scale = false;
        for (const int id : {ID_ROTATE, ID_RESIZE, ID_DECREASE_BPP, ID_INCREASE_BPP, ID_DITHER, ID_THRESHOLD,
                             ID_COLORIZE, ID_GAMMA, ID_REPAIR, ID_COMBINE, ID_FFT, ID_ALPHA_OPACITY})
            QVERIFY2(Shown(id)->isEnabled(), FindCommand(id)->text);

        // Scale 0.75 of 201 x 101 is 150 x 75.
        WhenShown<CResizeDialog>([](CResizeDialog& dialog) {
            Perform(dialog, {"scale-use"});
            Perform(dialog, {"scale", "0.75"});
            PressOk(dialog);
        });
        Trigger(ID_RESIZE);
        // The resize runs on the worker, so the picture has its new size only after this wait. The
        // exact products are 150.75 and 75.75, and both are truncated.
        WaitForWorker(*doc);
        QCOMPARE(doc->GetPicture()->GetWidth(), 150u);
        QCOMPARE(doc->GetPicture()->GetHeight(), 75u);
        QCOMPARE(doc->History().Level(), 1);

        WhenShown<CToolDialog>([](CToolDialog& dialog) {
            Perform(dialog, {"bpp-1"});
            PressOk(dialog);
        });
        Trigger(ID_DECREASE_BPP);
        WaitForWorker(*doc);
        QCOMPARE(doc->GetPicture()->GetBpp(), 1u);

        // Repair runs at once, as one more undo step.
        WhenShown<CToolDialog>([](CToolDialog& dialog) { PressOk(dialog); });
        Trigger(ID_REPAIR);
        QVERIFY(!doc->IsBusy());
        // The three steps are the resize, the reduction to 1 bit and this repair.
        QCOMPARE(doc->History().Level(), 3);

        WhenShown<CToolDialog>([](CToolDialog& dialog) {
            Perform(dialog, {"level", "100"});
            PressOk(dialog);
        });
        Trigger(ID_ALPHA_OPACITY);
        QVERIFY(doc->GetPicture()->AlphaIsValid());
        // The level typed in the dialog is the alpha value itself, not a percentage of 255.
        QCOMPARE(doc->GetPicture()->AlphaGetMax(), uint8_t{100});
    }

    void resizeKeepsTheProportionAndRemembersItsChoices() {
        CPictureDocument* doc = OpenPicture("wide.png", 201, 101);
        QVERIFY(doc);
        m_app->State().m_settings.m_resize_keep = true;
        m_app->State().m_settings.m_resize_scale = false;
        // The factor must show in its field even though scaling is switched off.
        m_app->State().m_settings.m_resize_factor = 2.5f;
        WhenShown<CResizeDialog>([](CResizeDialog& dialog) {
            QVERIFY(Control<QCheckBox>(dialog, "keep-aspect")->isChecked());
            QVERIFY(!Control<QCheckBox>(dialog, "scale-use")->isChecked());
            QCOMPARE(Control<QLineEdit>(dialog, "scale")->text(), QStringLiteral("2.5"));
            QCOMPARE(Control<QLineEdit>(dialog, "width")->text(), QStringLiteral("201"));
            QVERIFY(Control<QRadioButton>(dialog, "method-nearest")->isChecked());
            // 100 / (201 / 101) = 50.2; 50 * (201 / 101) = 99.5: both truncated.
            Perform(dialog, {"width", "100"});
            QCOMPARE(Control<QLineEdit>(dialog, "height")->text(), QStringLiteral("50"));
            // The ratio stays that of the picture. Had it been taken from the fields, now 100 and
            // 50, the width would come out as 100 and not 99.
            Perform(dialog, {"height", "50"});
            QCOMPARE(Control<QLineEdit>(dialog, "width")->text(), QStringLiteral("99"));
            // Scale-use is not ticked, so this factor does not affect the result, 99 x 50, but it
            // is still remembered for the next time.
            Perform(dialog, {"scale", "0.5"});
            PressOk(dialog);
        });
        Trigger(ID_RESIZE);
        WaitForWorker(*doc);
        QCOMPARE(doc->GetPicture()->GetWidth(), 99u);
        QCOMPARE(doc->GetPicture()->GetHeight(), 50u);
        // 0.5 has an exact float value, as 2.5 and 3 have, so comparing for equality is sound.
        QCOMPARE(m_app->State().m_settings.m_resize_factor, 0.5f);

        // Cancel keeps what the fields show, and the picture as it is.
        WhenShown<CResizeDialog>([](CResizeDialog& dialog) {
            QCOMPARE(Control<QLineEdit>(dialog, "scale")->text(), QStringLiteral("0.5"));
            // These clicks toggle: keep-aspect was on and goes off, scale-use was off and goes on.
            Perform(dialog, {"keep-aspect"});
            Perform(dialog, {"scale-use"});
            Perform(dialog, {"scale", "3"});
            Control<QPushButton>(dialog, "cancel")->click();
        });
        Trigger(ID_RESIZE);
        QVERIFY(!doc->IsBusy());
        // A factor of 3 would have made the width 297, so 99 shows that no resize was run.
        QCOMPARE(doc->GetPicture()->GetWidth(), 99u);
        // The choices are stored on Cancel too; only the picture is left alone.
        QVERIFY(!m_app->State().m_settings.m_resize_keep);
        QVERIFY(m_app->State().m_settings.m_resize_scale);
        QCOMPARE(m_app->State().m_settings.m_resize_factor, 3.0f);
    }

    void combineListsTheDocumentsByTitle() {
        CPictureDocument* first = OpenPicture("first.png", 20, 10);
        CPictureDocument* second = OpenPicture("second.png", 20, 10);
        QVERIFY(first && second);
        const size_t before = DocumentCount();
        // The number is read before the command, since the new document's title is expected to
        // carry the value from before it ran.
        const int number = m_app->State().m_next_image_number;
        WhenShown<CCombineDialog>([](CCombineDialog& dialog) {
            for (const char* source : {"combo1010", "combo1011", "combo1012"}) {
                auto* combo = Control<QComboBox>(dialog, source);
                // Each colour source lists just the two open documents and starts on the first.
                QCOMPARE(combo->count(), 2);
                QCOMPARE(combo->itemText(0), QStringLiteral("first.png"));
                QCOMPARE(combo->itemText(1), QStringLiteral("second.png"));
                QCOMPARE(combo->currentIndex(), 0);
            }
            auto* alpha = Control<QComboBox>(dialog, "combo1013");
            // Alpha is optional, so its list has one row more, (None), and starts there.
            QCOMPARE(alpha->count(), 3);
            QCOMPARE(alpha->currentText(), QStringLiteral("(None)"));
            QCOMPARE(Control<QComboBox>(dialog, "combo1014")->currentText(), QStringLiteral("red"));
            QCOMPARE(Control<QComboBox>(dialog, "combo1018")->currentText(), QStringLiteral("green"));
            QCOMPARE(Control<QComboBox>(dialog, "combo1019")->currentText(), QStringLiteral("blue"));
            QCOMPARE(Control<QComboBox>(dialog, "combo1020")->currentText(), QStringLiteral("gray"));
            QCOMPARE(Control<QComboBox>(dialog, "combo1015")->currentText(), QStringLiteral("RGB"));
            Perform(dialog, {"combo1011", "second.png"});
            // Only the source is chosen here; the channel stays on its preset gray, which is what
            // the choice must report below.
            Perform(dialog, {"combo1013", "second.png"});
            PressOk(dialog);
            // The choice is read inside the handler, while the dialog certainly still exists.
            // Index 1 is the second colour source, whose channel was preset to green.
            QCOMPARE(dialog.Choice().colour[1].channel, int(CHANNEL_GREEN));
            QCOMPARE(dialog.Choice().alpha.channel, int(CHANNEL_GRAY));
        });
        Trigger(ID_COMBINE);
        QCOMPARE(DocumentCount(), before + 1);
        QCOMPARE(LastDocument()->GetTitle(), "NewImage" + std::to_string(number));
        // The result has alpha because a source other than (None) was chosen for it.
        QVERIFY(LastDocument()->GetPicture()->AlphaIsValid());
    }

    void fftNeedsASourceAndMakesTwoDocuments() {
        CPictureDocument* doc = OpenPicture("small.png", 16, 8);
        QVERIFY(doc);
        const size_t before = DocumentCount();
        // Both titles carry one number, one above the current counter, whereas the combine test
        // expects the counter itself.
        const int number = m_app->State().m_next_image_number + 1;
        WhenShown<CFftDialog>([](CFftDialog& dialog) {
            auto* real = Control<QComboBox>(dialog, "combo1015");
            auto* imaginary = Control<QComboBox>(dialog, "combo1016");
            QCOMPARE(real->currentText(), QStringLiteral("(None)"));
            QCOMPARE(imaginary->currentText(), QStringLiteral("(None)"));
            // The two rows are (None) and the one open document.
            QCOMPARE(real->count(), 2);
            QVERIFY(Control<QCheckBox>(dialog, "check1004")->isChecked());
            QVERIFY(!Control<QCheckBox>(dialog, "check1002")->isChecked());
            // Nothing to transform: OK does nothing.
            PressOk(dialog);
            QVERIFY(dialog.isVisible());
            // One source is enough: the imaginary part stays on (None) and OK is now accepted.
            Perform(dialog, {"combo1015", "small.png"});
            Perform(dialog, {"check1003"});
            PressOk(dialog);
        });
        Trigger(ID_FFT);
        QCOMPARE(DocumentCount(), before + 2);
        const auto frames = m_app->Template()->Frames();
        // The phase document is opened before the magnitude, which is therefore last. The count
        // checked above guarantees that there are at least two frames.
        QCOMPARE(frames[frames.size() - 2]->Document().GetTitle(), "FFT Phase " + std::to_string(number));
        QCOMPARE(frames.back()->Document().GetTitle(), "FFT Magnitude " + std::to_string(number));
    }
};

KESTRIX_EDITOR_TEST(CParameterDialogTest)
#include "test_parameter_dialogs.moc"
