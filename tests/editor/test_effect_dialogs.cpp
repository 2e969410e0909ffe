#include <QCheckBox>
#include <QColorDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "app/app_commands.h"
#include "catalogue/command_list.h"
#include "dialogs/blend_edges_dialog.h"
#include "dialogs/border3d_dialog.h"
#include "dialogs/box_dialog.h"
#include "dialogs/frame_dialog.h"
#include "dialogs/rotate_copies_dialog.h"
#include "dialogs/split_dialog.h"
#include "dialogs/text_frame_dialog.h"
#include "editor_support.h"
#include "effects/frames.h"
#include "platform/colour_button.h"
#include "platform/doc_template.h"
#include "platform/image_button.h"
#include "platform/image_picker.h"
#include "platform/spin_edit.h"

namespace {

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

void Type(CSpinEdit* edit, const QString& text) { edit->Edit()->setText(text); }

// One effect dialog as the protocol cases drive it: the command that opens it, the field they edit,
// the text that field refuses (empty when it takes any integer) and the setting that remembers it.
struct SProtocolRow {
    const char* name;
    int command;
    std::function<CSpinEdit*(CEffectDialog&)> field;
    const char* refused;
    std::function<int(const CSettings&)> remembered;
};

const std::vector<SProtocolRow>& ProtocolRows() {
    static const std::vector<SProtocolRow> rows = {
        {"solid frame", ID_SOLID_FRAME, [](CEffectDialog& d) { return static_cast<CFrameDialog&>(d).ThicknessEdit(); },
         "301", [](const CSettings& s) { return s.m_frame_thickness; }},
        {"drop shadow", ID_DROP_SHADOW, [](CEffectDialog& d) { return static_cast<CFrameDialog&>(d).HorizontalEdit(); },
         "-1", [](const CSettings& s) { return s.m_drop_shadow_x; }},
        {"3D border", ID_3D_FRAMES, [](CEffectDialog& d) { return static_cast<C3DBorderDialog&>(d).SizeEdit(); },
         "1001", [](const CSettings& s) { return s.m_3d_thickness; }},
        {"indented box", ID_INDENTED_BOX, [](CEffectDialog& d) { return static_cast<CBoxDialog&>(d).OpacityEdit(); },
         "101", [](const CSettings& s) { return s.m_box_opacity; }},
        {"blend edges", ID_BLEND_EDGES, [](CEffectDialog& d) { return static_cast<CBlendEdgesDialog&>(d).SizeEdit(); },
         "0", [](const CSettings& s) { return s.m_blurEdge_bs; }},
        {"split image", ID_SPLIT_IMAGE, [](CEffectDialog& d) { return static_cast<CSplitDialog&>(d).GapEdit(); }, "0",
         [](const CSettings& s) { return s.m_split_gap; }},
        {"rotated copies", ID_ROTATED_COPIES,
         [](CEffectDialog& d) { return static_cast<CRotateCopiesDialog&>(d).CopiesEdit(); }, "",
         [](const CSettings& s) { return s.m_spin_copies; }},
        {"text frame", ID_TEXT_FRAME,
         [](CEffectDialog& d) { return static_cast<CTextFrameDialog&>(d).VerticalEdgeEdit(); }, "",
         [](const CSettings& s) { return s.m_frameText_vert; }},
    };
    return rows;
}

// Values each field takes in the cases: distinct, valid, and not the defaults.
constexpr int kValues[] = {7, 12, 17};

}  // namespace

class CEffectDialogTest : public CEditorFixture {
    Q_OBJECT

    CPictureDocument* m_doc = nullptr;
    std::unique_ptr<CPicture> m_opening;
    int m_opening_level = 0;

    void OpenPicture() {
        // The scratch folder has no picture collection: the backgrounds are colours unless a case says otherwise.
        CSettings& settings = m_app->State().m_settings;
        settings.m_frame_img = settings.m_drop_shadow_img = settings.m_blurEdge_img = 0;
        m_doc = OpenHopper();
        QVERIFY(m_doc);
        m_opening = std::make_unique<CPicture>(*m_doc->GetPicture());
        m_opening_level = m_doc->History().Level();
    }

    // Opens the command's dialog and does what the user does in it; the answer must close it.
    void RunDialog(int command, std::function<void(CEffectDialog&)> answer) {
        bool answered = false;
        WhenShown<CEffectDialog>([&](CEffectDialog& dialog) {
            answered = true;
            answer(dialog);
        });
        Trigger(command);
        QVERIFY(answered);
    }

    bool ShowsOpeningPicture() const { return SamePixels(*m_doc->GetPicture(), *m_opening); }

    static void Click(QAbstractButton* button) { button->click(); }

private slots:
    void protocol_data() {
        QTest::addColumn<int>("row");
        for (size_t i = 0; i < ProtocolRows().size(); ++i) QTest::newRow(ProtocolRows()[i].name) << static_cast<int>(i);
    }

    void protocol() {
        QFETCH(int, row);
        const SProtocolRow& dialogRow = ProtocolRows()[static_cast<size_t>(row)];
        OpenPicture();
        const CSettings& settings = m_app->State().m_settings;

        // Apply without a preview: the effect once, one step.
        RunDialog(dialogRow.command, [&](CEffectDialog& dialog) {
            QVERIFY(m_doc->GetStretch());
            Type(dialogRow.field(dialog), QString::number(kValues[0]));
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
                Type(dialogRow.field(dialog), QString::number(value));
                QVERIFY(dialog.OnPreview());
                QCOMPARE(m_doc->History().Level(), m_opening_level + 1);
            }
            lastPreview = std::make_unique<CPicture>(*m_doc->GetPicture());
            Click(dialog.CancelButton());
        });
        QVERIFY(ShowsOpeningPicture());
        QCOMPARE(m_doc->History().Level(), m_opening_level);
        QCOMPARE(dialogRow.remembered(settings), kValues[2]);
        QVERIFY(m_doc->History().CanRedo());
        m_doc->OnRedo();
        QVERIFY(SamePixels(*m_doc->GetPicture(), *lastPreview));
        m_doc->OnUndo();

        // Preview, then Apply with another value: one step, the applied value; Undo gives the opening picture.
        RunDialog(dialogRow.command, [&](CEffectDialog& dialog) {
            Type(dialogRow.field(dialog), QString::number(kValues[0]));
            QVERIFY(dialog.OnPreview());
            Type(dialogRow.field(dialog), QString::number(kValues[1]));
            Click(dialog.ApplyButton());
        });
        QCOMPARE(m_doc->History().Level(), m_opening_level + 1);
        QVERIFY(!SamePixels(*m_doc->GetPicture(), *lastPreview) || kValues[1] == kValues[2]);
        m_doc->OnUndo();
        QVERIFY(ShowsOpeningPicture());

        // Cancel without a preview: nothing changes but the remembered value.
        RunDialog(dialogRow.command, [&](CEffectDialog& dialog) {
            QCOMPARE(dialogRow.field(dialog)->Edit()->text(), QString::number(kValues[1]));
            Type(dialogRow.field(dialog), QString::number(kValues[0]));
            Click(dialog.CancelButton());
        });
        QVERIFY(ShowsOpeningPicture());
        QCOMPARE(m_doc->History().Level(), m_opening_level);
        QCOMPARE(dialogRow.remembered(settings), kValues[0]);

        // A value the field refuses: the standard message, the focus on the field, no change.
        RunDialog(dialogRow.command, [&](CEffectDialog& dialog) {
            Type(dialogRow.field(dialog), QString::fromLatin1(dialogRow.refused));
            AnswerNextMessageBox(QMessageBox::Ok);
            QVERIFY(!dialog.OnPreview());
            QVERIFY(!dialog.Previewed());
            AnswerNextMessageBox(QMessageBox::Ok);
            Click(dialog.ApplyButton());
            QVERIFY(dialog.isVisible());
            Click(dialog.CancelButton());
        });
        QVERIFY(ShowsOpeningPicture());
        QCOMPARE(m_doc->History().Level(), m_opening_level);
        QCOMPARE(dialogRow.remembered(settings), kValues[0]);
    }

    void solidFrameAppliesTheEnginesPixels() {
        OpenPicture();
        RunDialog(ID_SOLID_FRAME, [&](CEffectDialog& base) {
            auto& dialog = static_cast<CFrameDialog&>(base);
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Frame"));
            QVERIFY(dialog.RoundedBox()->isVisibleTo(&dialog));
            QVERIFY(!dialog.DrawBorderBox()->isVisibleTo(&dialog));
            Type(dialog.HorizontalEdit(), QStringLiteral("9"));
            Type(dialog.VerticalEdit(), QStringLiteral("21"));
            // Past the spin's 50: validation alone decides.
            Type(dialog.ThicknessEdit(), QStringLiteral("60"));
            dialog.UseBackgroundBox()->setChecked(false);
            dialog.RoundedBox()->setChecked(true);
            dialog.BackgroundButton()->SetColour(RGB(10, 200, 30));
            dialog.BorderButton()->SetColour(RGB(240, 20, 90));
            Click(dialog.ApplyButton());
        });
        std::unique_ptr<CPicture> expected;
        QVERIFY(
            SolidFrame(*m_opening, expected, {9, 21, 60, RGB(10, 200, 30), RGB(240, 20, 90), false, "", true}).Ok());
        QVERIFY(SamePixels(*m_doc->GetPicture(), *expected));
        const CSettings& settings = m_app->State().m_settings;
        QCOMPARE(settings.m_frame_rounded, 1);
        QCOMPARE(settings.m_frame_img, 0);
        QCOMPARE(settings.m_frame_bcol, RGB(240, 20, 90));
    }

    void dropShadowAppliesTheEnginesPixels() {
        OpenPicture();
        const std::string background = *m_folder / "hopper.png";
        RunDialog(ID_DROP_SHADOW, [&](CEffectDialog& base) {
            auto& dialog = static_cast<CFrameDialog&>(base);
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Drop Shadow"));
            QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("id1037"))->text(), QStringLiteral("Shadow Colour"));
            QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("id1038"))->text(), QStringLiteral("Shadow Thickness"));
            QVERIFY(dialog.DrawBorderBox()->isVisibleTo(&dialog));
            QVERIFY(!dialog.RoundedBox()->isVisibleTo(&dialog));
            Type(dialog.HorizontalEdit(), QStringLiteral("30"));
            Type(dialog.VerticalEdit(), QStringLiteral("14"));
            Type(dialog.ThicknessEdit(), QStringLiteral("11"));
            dialog.UseBackgroundBox()->setChecked(true);
            dialog.Picker()->SetPath(background);
            dialog.DrawBorderBox()->setChecked(true);
            dialog.BackgroundButton()->SetColour(RGB(1, 2, 3));
            dialog.BorderButton()->SetColour(CColorButton::kAutomaticColour);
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
        for (const bool transparent : {false, true}) {
            RunDialog(ID_3D_FRAMES, [&](CEffectDialog& base) {
                auto& dialog = static_cast<C3DBorderDialog&>(base);
                QCOMPARE(dialog.windowTitle(), QStringLiteral("3D Border"));
                dialog.TransparentBox()->setChecked(transparent);
                Type(dialog.SizeEdit(), QStringLiteral("13"));
                dialog.BorderButton()->SetColour(RGB(200, 50, 50));
                Click(dialog.ApplyButton());
            });
            CPicture source(*m_opening);
            std::unique_ptr<CPicture> expected;
            QVERIFY(Border3D(source, expected, {0, 0, 13, RGB(200, 50, 50), transparent, true}).Ok());
            QVERIFY(SamePixels(*m_doc->GetPicture(), expected ? *expected : source));
            m_doc->OnUndo();
        }
    }

    void boxAppliesTheEnginesPixels() {
        OpenPicture();
        RunDialog(ID_INDENTED_BOX, [&](CEffectDialog& base) {
            auto& dialog = static_cast<CBoxDialog&>(base);
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Box"));
            Type(dialog.TopEdit(), QStringLiteral("5"));
            Type(dialog.BottomEdit(), QStringLiteral("-1"));
            Type(dialog.LeftEdit(), QStringLiteral("30"));
            Type(dialog.RightEdit(), QStringLiteral("2"));
            Type(dialog.SizeEdit(), QStringLiteral("6"));
            Type(dialog.OpacityEdit(), QStringLiteral("35"));
            dialog.BorderButton()->SetColour(RGB(40, 40, 200));
            Click(dialog.ApplyButton());
        });
        std::unique_ptr<CPicture> expected;
        QVERIFY(IndentedBox(*m_opening, expected, {5, -1, 30, 2, 6, RGB(40, 40, 200), 35}).Ok());
        QVERIFY(SamePixels(*m_doc->GetPicture(), *expected));
        QCOMPARE(m_app->State().m_settings.m_box_bottom, -1);
    }

    void blendEdgesAppliesTheEnginesPixels() {
        OpenPicture();
        RunDialog(ID_BLEND_EDGES, [&](CEffectDialog& base) {
            auto& dialog = static_cast<CBlendEdgesDialog&>(base);
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Blend Edges"));
            Type(dialog.SizeEdit(), QStringLiteral("23"));
            dialog.StyleButton(BLEND_FADE)->setChecked(true);
            dialog.UseBackgroundBox()->setChecked(false);
            dialog.BackgroundButton()->SetColour(RGB(150, 150, 200));
            Click(dialog.ApplyButton());
        });
        // Blend edges works in place.
        CPicture expected(*m_opening);
        std::unique_ptr<CPicture> none;
        QVERIFY(BlendEdges(expected, none, {23, RGB(150, 150, 200), false, "", BLEND_FADE}).Ok());
        QVERIFY(SamePixels(*m_doc->GetPicture(), expected));
        QCOMPARE(m_app->State().m_settings.m_blurEdge_choice, int{BLEND_FADE});
    }

    void unreadableBackgroundShowsTheEffectsErrorAndKeepsThePicture() {
        OpenPicture();
        const std::string missing = *m_folder / "missing.jpg";
        QString message;
        RunDialog(ID_SOLID_FRAME, [&](CEffectDialog& base) {
            auto& dialog = static_cast<CFrameDialog&>(base);
            dialog.UseBackgroundBox()->setChecked(true);
            dialog.Picker()->SetPath(missing);
            // An unreadable file gives an empty thumbnail and no message.
            QVERIFY(dialog.Picker()->ThumbnailButton()->icon().isNull());
            WhenShown<QMessageBox>([&](QMessageBox& box) {
                message = box.text();
                box.accept();
            });
            Click(dialog.ApplyButton());
            QVERIFY(dialog.isVisible());
            Click(dialog.CancelButton());
        });
        QVERIFY2(message.contains(QStringLiteral("missing.jpg")), qPrintable(message));
        QVERIFY(ShowsOpeningPicture());
        QCOMPARE(m_doc->History().Level(), m_opening_level);
    }

    void selectStaysEnabledUntilTheBoxIsClicked() {
        OpenPicture();
        m_app->State().m_settings.m_frame_img = 0;
        RunDialog(ID_SOLID_FRAME, [&](CEffectDialog& base) {
            auto& dialog = static_cast<CFrameDialog&>(base);
            QPushButton* select = dialog.Picker()->SelectButton();
            QVERIFY(!dialog.UseBackgroundBox()->isChecked());
            QVERIFY(select->isEnabled());
            dialog.UseBackgroundBox()->click();
            QVERIFY(select->isEnabled());
            dialog.UseBackgroundBox()->click();
            QVERIFY(!select->isEnabled());
            QTest::keyClick(&dialog, Qt::Key_Escape);
        });
        QCOMPARE(m_doc->History().Level(), m_opening_level);
    }

    void selectTakesTheChosenFileAndItsThumbnail() {
        OpenPicture();
        const std::string chosen = *m_folder / "hopper.png";
        RunDialog(ID_BLEND_EDGES, [&](CEffectDialog& base) {
            auto& dialog = static_cast<CBlendEdgesDialog&>(base);
            WhenShown<QFileDialog>([](QFileDialog& files) {
                QCOMPARE(files.windowTitle(), QStringLiteral("Open background image"));
                QVERIFY(files.selectedNameFilter().contains(QStringLiteral("jpg"), Qt::CaseInsensitive));
                files.reject();
            });
            const std::string before = dialog.Picker()->Path();
            QVERIFY(!dialog.Picker()->Select());
            QCOMPARE(dialog.Picker()->Path(), before);
            AnswerNextFileDialog(QString::fromStdString(chosen));
            QVERIFY(dialog.Picker()->Select());
            QCOMPARE(dialog.Picker()->Path(), chosen);
            QCOMPARE(dialog.Picker()->ThumbnailButton()->icon().availableSizes().value(0), QSize(50, 50));
            Click(dialog.CancelButton());
        });
        QCOMPARE(m_app->State().m_settings.m_blurEdge_bimg, chosen);
    }

    void noPictureOpensNoDialog() {
        // A document still waiting for its picture, as a download's is.
        QVERIFY(m_app->Template()->OpenDocumentFile({}));
        CPictureDocument* empty = Frame().ActiveDocument();
        QVERIFY(empty && !empty->HasPicture());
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
        button.ShowPopup()->ChooseMore();
        QCOMPARE(button.Colour(), RGB(10, 20, 30));
    }
};

KESTRIX_EDITOR_TEST(CEffectDialogTest)
#include "test_effect_dialogs.moc"
