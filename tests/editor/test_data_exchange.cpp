/*
 * Checks that dialog fields and the variables bound to them are carried over correctly in both
 * directions, and that a refused entry changes nothing. Each exchange test builds a small dialog
 * whose constructor binds the variables and writes them to the controls; the test then edits the
 * controls or the variables and calls Read or Write. A refusal opens a message box inside Read, so
 * the code that answers the box has to be in place before the reading starts. The remaining tests
 * cover the range of a spin field and the scaling of dialog units with the font.
 */
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QRadioButton>
#include <QtTest>

#include "editor_support.h"
#include "platform/data_exchange.h"
#include "platform/dialog_units.h"
#include "platform/spin_edit.h"

namespace {

// A dialog with one field of each kind, bound to its members.
struct SFieldsDialog {
    // Members are initialised in the order of declaration, so the dialog comes first: the controls
    // and the exchange below are given its address.
    QDialog dialog;
    QLineEdit* size = new QLineEdit(&dialog);
    QLineEdit* gamma = new QLineEdit(&dialog);
    QLineEdit* name = new QLineEdit(&dialog);
    QCheckBox* border = new QCheckBox(&dialog);
    // The bound number is an index into this vector, so the initial 2 ticks the third button.
    std::vector<QAbstractButton*> choice{new QRadioButton(&dialog), new QRadioButton(&dialog),
                                         new QRadioButton(&dialog)};
    int sizeValue = 25;
    float gammaValue = 1.5f;
    std::string nameValue = "caption";
    int borderValue = 1;
    int choiceValue = 2;
    CDataExchange exchange{&dialog};

    SFieldsDialog() {
        // The exchange works on the variables themselves, not on their values at binding:
        // RadioGroupWithNoneTicked changes choiceValue afterwards and a second Write shows the
        // change.
        exchange.Integer(size, sizeValue, SRange{1, 250});
        exchange.Number(gamma, gammaValue, SRealRange{0.1, 5.0});
        exchange.Text(name, nameValue);
        exchange.Check(border, borderValue);
        exchange.Radio(choice, choiceValue);
        exchange.Write();
        dialog.show();
    }
};

// Reads the fields expecting a refusal; gives the text of the message box that the reading showed.
QString RefusalMessage(CDataExchange& exchange) {
    // The text is shared with the handler, not captured by reference, because an accepted read
    // shows no box and the handler may then outlast this call.
    auto message = std::make_shared<QString>();
    WhenShown<QMessageBox>([message](QMessageBox& box) {
        *message = box.text();
        box.accept();
    });
    // This text matches none of the expected messages, so an entry accepted by mistake shows up
    // plainly in the failed comparison.
    if (exchange.Read()) return QStringLiteral("(accepted)");
    return *message;
}

}  // namespace

class CDataExchangeTest : public QObject {
    Q_OBJECT

private slots:
    void WriteShowsTheMembers() {
        // The constructor has already called Write, so the controls can be compared at once.
        SFieldsDialog fields;
        QCOMPARE(fields.size->text(), QStringLiteral("25"));
        QCOMPARE(fields.gamma->text(), QStringLiteral("1.5"));
        QCOMPARE(fields.name->text(), QStringLiteral("caption"));
        QVERIFY(fields.border->isChecked());
        QVERIFY(fields.choice[2]->isChecked());
    }

    void ReadTakesEveryFieldOrNone_data() {
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("gamma");
        QTest::addColumn<QString>("message");
        // An empty message marks a row that must be accepted. Both limits belong to the range, and
        // blanks around the integer are ignored.
        QTest::newRow("both fit, edges of the ranges") << " 250 "
                                                       << "0.1"
                                                       << "";
        QTest::newRow("integer below its range") << "0"
                                                 << "1"
                                                 << "Please enter an integer between 1 and 250.";
        QTest::newRow("integer above its range") << "251"
                                                 << "1"
                                                 << "Please enter an integer between 1 and 250.";
        QTest::newRow("not an integer") << "12a"
                                        << "1"
                                        << "Please enter an integer.";
        QTest::newRow("fraction for an integer") << "2.5"
                                                 << "1"
                                                 << "Please enter an integer.";
        // An empty field is refused as not being an integer; it does not count as 0.
        QTest::newRow("empty integer") << ""
                                       << "1"
                                       << "Please enter an integer.";
        QTest::newRow("number above its range") << "10"
                                                << "5.01"
                                                << "Please enter a number between 0.1 and 5.";
        // The size 10 is good and is bound before gamma, so this row shows that a good field is
        // held back when a later one fails.
        QTest::newRow("not a number") << "10"
                                      << "x"
                                      << "Please enter a number.";
    }
    void ReadTakesEveryFieldOrNone() {
        QFETCH(QString, size);
        QFETCH(QString, gamma);
        QFETCH(QString, message);
        SFieldsDialog fields;
        // All five controls move away from their initial values, so after a refusal any variable
        // taken over by mistake shows a difference.
        fields.size->setText(size);
        fields.gamma->setText(gamma);
        fields.name->setText(QStringLiteral("new text"));
        fields.border->setChecked(false);
        fields.choice[0]->setChecked(true);

        if (message.isEmpty()) {
            QVERIFY(fields.exchange.Read());
            QCOMPARE(fields.sizeValue, size.trimmed().toInt());
            QCOMPARE(fields.gammaValue, gamma.toFloat());
            QCOMPARE(fields.nameValue, std::string("new text"));
            QCOMPARE(fields.borderValue, 0);
            QCOMPARE(fields.choiceValue, 0);
        } else {
            QCOMPARE(RefusalMessage(fields.exchange), message);
            // Nothing is taken, not even the fields before the bad one, and the bad one has the focus.
            QCOMPARE(fields.sizeValue, 25);
            QCOMPARE(fields.gammaValue, 1.5f);
            QCOMPARE(fields.nameValue, std::string("caption"));
            QCOMPARE(fields.borderValue, 1);
            QCOMPARE(fields.choiceValue, 2);
            // The messages for size speak of an integer and those for gamma of a number, so the
            // expected text also tells which field must have the focus.
            QLineEdit* bad = message.contains(QStringLiteral("integer")) ? fields.size : fields.gamma;
            QCOMPARE(fields.dialog.focusWidget(), bad);
        }
    }

    void RadioGroupWithNoneTicked() {
        SFieldsDialog fields;
        // The constructor ticked the third button, and Qt ignores setChecked(false) on the ticked
        // button of an auto-exclusive group, so Write needs more than that call to clear it.
        fields.choiceValue = -1;
        fields.exchange.Write();
        for (QAbstractButton* button : fields.choice) QVERIFY(!button->isChecked());
        QVERIFY(fields.exchange.Read());
        QCOMPARE(fields.choiceValue, -1);
    }

    void SpinArrowsStayInTheirRangeButTypingDoesNot() {
        CSpinEdit spin;
        spin.SetSpinRange({-1, 50});
        spin.Edit()->setText(QStringLiteral("49"));
        // 49 + 5 = 54 is cut to 50, and the step of -100 from there would give -50 and is cut to
        // -1.
        spin.stepBy(5);
        QCOMPARE(spin.Edit()->text(), QStringLiteral("50"));
        spin.stepBy(-100);
        QCOMPARE(spin.Edit()->text(), QStringLiteral("-1"));
        spin.Edit()->setText(QStringLiteral("60"));
        spin.show();
        // Leaving the field with Tab keeps the typed 60. The next Down would give 59, still above
        // the range, so it lands on 50.
        QTest::keyClick(&spin, Qt::Key_Tab);
        QCOMPARE(spin.Edit()->text(), QStringLiteral("60"));
        QTest::keyClick(&spin, Qt::Key_Down);
        QCOMPARE(spin.Edit()->text(), QStringLiteral("50"));
    }

    void DialogUnitsFollowTheFont() {
        QFont small = QApplication::font();
        small.setPointSize(8);
        QFont large = small;
        large.setPointSize(16);
        const QSize smallSize = CDialogUnits(small).ToPixels(190, 177);
        const QSize largeSize = CDialogUnits(large).ToPixels(190, 177);
        QVERIFY(smallSize.width() > 190 && smallSize.height() > 177);
        // Doubling the point size need not double the font's pixel measures exactly, so growth by
        // more than half is enough.
        QVERIFY(largeSize.width() > smallSize.width() * 3 / 2);
        QVERIFY(largeSize.height() > smallSize.height() * 3 / 2);
    }
};

KESTRIX_EDITOR_TEST(CDataExchangeTest)
#include "test_data_exchange.moc"
