// Every dialog lays out to its contents: no label or button is smaller than it needs or reaches out of
// its dialog, at the usual font size and at twice that size.
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QtTest>

#include "app/app_commands.h"
#include "document/commands.h"
#include "editor_support.h"

namespace {

// The labels and buttons of the dialog that show less than their text needs.
QStringList ClippedControls(QDialog& dialog) {
    QStringList faults;
    for (QWidget* control : dialog.findChildren<QWidget*>()) {
        const auto* label = qobject_cast<QLabel*>(control);
        const auto* button = qobject_cast<QAbstractButton*>(control);
        if ((!label && !button) || !control->isVisible()) continue;
        const QString text = label ? label->text() : button->text();
        if (text.isEmpty()) continue;
        const QSize needs = control->minimumSizeHint();
        const QRect placed(control->mapTo(&dialog, QPoint(0, 0)), control->size());
        if (control->width() < needs.width() || control->height() < needs.height() || !dialog.rect().contains(placed))
            faults << QStringLiteral("%1: '%2' %3x%4 in %5x%6, needs %7x%8")
                          .arg(dialog.windowTitle(), text)
                          .arg(control->width())
                          .arg(control->height())
                          .arg(dialog.width())
                          .arg(dialog.height())
                          .arg(needs.width())
                          .arg(needs.height());
    }
    // The title bar shows the title whole only when the dialog is wider than it.
    if (dialog.width() < dialog.fontMetrics().horizontalAdvance(dialog.windowTitle()))
        faults << QStringLiteral("%1: the title is wider than the dialog").arg(dialog.windowTitle());
    return faults;
}

}  // namespace

class CDialogLayoutTest : public CEditorFixture {
    Q_OBJECT

    // Opens the command's dialog, looks at it, and cancels it.
    QStringList ClippedIn(int command) {
        QStringList faults;
        bool shown = false;
        WhenShown<QDialog>([&](QDialog& dialog) {
            shown = true;
            QTest::qWait(0);
            faults = ClippedControls(dialog);
            dialog.reject();
        });
        Trigger(command);
        if (!shown) faults << QStringLiteral("command %1 showed no dialog").arg(command);
        return faults;
    }

private slots:
    void everyDialogFitsItsTextAtEveryFontSize() {
        QVERIFY(OpenHopper());
        const int commands[] = {ID_DROP_SHADOW,   ID_SOLID_FRAME, ID_3D_FRAMES,
                                ID_INDENTED_BOX,  ID_BLEND_EDGES, ID_IMAGE_MASK,
                                ID_PICTURE_FRAME, ID_TEXT_FRAME,  ID_BACKGROUND_TEXTURE,
                                ID_MIRROR_IMAGE,  ID_SPLIT_IMAGE, ID_ROTATED_COPIES,
                                ID_ROTATE,        ID_RESIZE,      ID_DECREASE_BPP,
                                ID_INCREASE_BPP,  ID_DITHER,      ID_THRESHOLD,
                                ID_COLORIZE,      ID_GAMMA,       ID_REPAIR,
                                ID_COMBINE,       ID_FFT,         ID_ALPHA_OPACITY,
                                ID_OPTIONS,       ID_FILE_NEW,    ID_APP_ABOUT};
        const QFont usual = QApplication::font();
        const auto restore = qScopeGuard([&usual] { QApplication::setFont(usual); });
        for (const double scale : {1.0, 2.0}) {
            QFont font = usual;
            font.setPointSizeF(usual.pointSizeF() * scale);
            QApplication::setFont(font);
            QStringList faults;
            for (const int command : commands) faults << ClippedIn(command);
            QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("at %1 x the font size:\n").arg(scale) +
                                                  faults.join(QLatin1Char('\n'))));
        }
    }
};

KESTRIX_EDITOR_TEST(CDialogLayoutTest)

#include "test_dialog_layouts.moc"
