// The picture file dialogs as the user meets them: Open, Save, Create Thumbnail and Save as an Icon.
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTimer>
#include <QtTest>
#include <filesystem>
#include <fstream>

#include "document/commands.h"
#include "editor_support.h"
#include "kit/codecs/picture_files.h"
#include "platform/child_frame.h"
#include "platform/doc_template.h"
#include "platform/image_file_dialog.h"

namespace {

// The OK button's work.
void Confirm(QFileDialog& dialog) { QMetaObject::invokeMethod(&dialog, "accept"); }

// Qt gives this object name to the edit inside its own widget dialog, so the lookup works on a
// non-native dialog only. The result is null when no child has the name, and callers use it
// unchecked.
QLineEdit* NameBox(QFileDialog& dialog) { return dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); }

// The base class is enough here: text() and stepBy() work on it whatever kind of spin box the
// dialog uses.
QAbstractSpinBox* NumberBox(QFileDialog& dialog, const char* name) {
    return dialog.findChild<QAbstractSpinBox*>(QLatin1String(name));
}

// The text goes into the spin box's inner edit, because setText() skips the range check that
// setValue() would apply. The edit's maximum length still cuts it.
void Type(QFileDialog& dialog, const char* name, const QString& text) {
    NumberBox(dialog, name)->findChild<QLineEdit*>()->setText(text);
}

// Chooses a type in the list the way a click does.
void ChooseType(QFileDialog& dialog, const QString& typeName) {
    auto* list = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    // Entries continue with their patterns after the type name, hence the match on the start only.
    // An unknown name gives -1, which clears the selection.
    const int index = list->findText(typeName, Qt::MatchStartsWith);
    list->setCurrentIndex(index);
    // Qt emits activated() only for a user's choice, not for setCurrentIndex(), so it is sent by
    // hand.
    emit list->activated(index);
}

// The colour in the middle of the preview, or an invalid colour when it shows no picture.
QColor PreviewCentre(QFileDialog& dialog) {
    // A label without a picture hands back a null pixmap, which is caught before the division
    // finds a centre.
    const QPixmap pixmap = dialog.findChild<QLabel*>(QStringLiteral("preview"))->pixmap();
    if (pixmap.isNull()) return {};
    return pixmap.toImage().pixelColor(pixmap.width() / 2, pixmap.height() / 2);
}

// A control that does not exist counts as not shown. isVisible() also needs every parent to be
// visible, so this is meaningful only while the dialog is open.
bool IsShown(QFileDialog& dialog, const char* name) {
    const auto* control = dialog.findChild<QWidget*>(QLatin1String(name));
    return control && control->isVisible();
}

}  // namespace

// Each test gives its dialog steps to WhenShown before the Trigger that opens the dialog, and the
// steps end in Confirm or reject() so that Trigger can return. What the steps see is kept in
// locals and compared afterwards, because a failed QCOMPARE or QVERIFY leaves only the function it
// stands in, which inside a lambda would let the test run on. Saved pictures are read back from
// the scratch folder.
class CFileDialogsTest : public CEditorFixture {
    Q_OBJECT

    // A 400 x 300 picture file in the scratch folder.
    std::string WriteCat() {
        // Callers get an empty path when the save fails, so opening it fails in their first check.
        const std::string path = *m_folder / "cat.png";
        CPicture picture(400, 300, 24);
        // The casts wrap at 256, so x = 300 gives red 44. The gradient repeats, but no channel
        // goes out of range.
        for (long y = 0; y < 300; ++y)
            for (long x = 0; x < 400; ++x) picture.SetPixelColor(x, y, RGB(uint8_t(x), uint8_t(y), 90));
        return SavePicture(picture, path, FORMAT_PNG) ? path : std::string();
    }

private slots:
    // Only the last extension is replaced, so "a.b.jpg" becomes "a.b.gif" and keeps its inner dot.
    // A bare name gains an extension and an empty box stays empty.
    void typeChangeRewritesTheNameBox() {
        QVERIFY(OpenHopper());
        struct Case {
            QString name;
            QString type;
            QString expected;
        };
        // All rows run in one dialog, and the last one decides what Confirm writes. A row added
        // after it changes the file that has to be loaded below.
        const Case cases[] = {
            {"", "GIF files", ""},
            {"scan", "TIF files", "scan.tif"},
            {"a.b.jpg", "GIF files", "a.b.gif"},
            {"a.b.jpg", "PNG files", "a.b.png"},
        };
        QStringList shown;
        WhenShown<CPictureFileDialog>([&](CPictureFileDialog& dialog) {
            for (const Case& row : cases) {
                NameBox(dialog)->setText(row.name);
                ChooseType(dialog, row.type);
                shown << NameBox(dialog)->text();
            }
            Confirm(dialog);
        });
        Trigger(ID_FILE_SAVE_AS);
        // value() gives an empty string past the end. If the steps never ran, the first row would
        // still match, but the second fails against "scan.tif" without an index out of bounds.
        for (size_t i = 0; i < std::size(cases); ++i) QCOMPARE(shown.value(int(i)), cases[i].expected);
        const CPicture written = LoadedPicture(*m_folder / "a.b.png");
        QVERIFY2(written.IsValid(), written.GetLastError());
        // The type is read from the written file, so this shows that the chosen list entry set the
        // format and not just the name.
        QCOMPARE(written.GetType(), int(FORMAT_PNG));
    }

    void cancelledSaveKeepsTheSizeLimitButNotTheQuality() {
        CPictureDocument* doc = OpenHopper();
        QVERIFY(doc);
        CSettings& settings = m_app->State().m_settings;
        // click() toggles the box, so the limit has to start off for the click below to turn it
        // on.
        settings.m_save_max = false;
        const int quality = settings.m_jpeg_quality;
        QString stepped;
        WhenShown<CPictureFileDialog>([&](CPictureFileDialog& dialog) {
            Type(dialog, "quality", "55");
            // The arrows stop at 2000000; what is typed is taken as it stands, its first 7 characters.
            Type(dialog, "maxKb", "1999999");
            // Five steps up from 1999999 would be 2000004, and the arrows stop at 2000000.
            NumberBox(dialog, "maxKb")->stepBy(5);
            stepped = NumberBox(dialog, "maxKb")->text();
            // Eight digits are cut to 3000123, which is above the arrows' limit and still has to
            // reach the settings unchanged.
            Type(dialog, "maxKb", "30001234");
            dialog.findChild<QCheckBox*>(QStringLiteral("maxOn"))->click();
            dialog.reject();
        });
        Trigger(ID_FILE_SAVE_AS);
        QCOMPARE(stepped, QStringLiteral("2000000"));
        QCOMPARE(settings.m_save_bytes, 3000123);
        QVERIFY(settings.m_save_max);
        // The typed 55 belongs to the save that was given up, so neither the settings nor the open
        // picture may take it.
        QCOMPARE(settings.m_jpeg_quality, quality);
        QCOMPARE(int(doc->GetPicture()->GetJpegQuality()), 0);
    }

    void openShowsOnlyAPreviewThatFollowsTheSelection() {
        // PNG keeps colours exactly, so the preview can be compared with pure red without a
        // tolerance.
        const std::string red = *m_folder / "red.png";
        CPicture picture(20, 10, 24);
        for (long y = 0; y < 10; ++y)
            for (long x = 0; x < 20; ++x) picture.SetPixelColor(x, y, RGB(255, 0, 0));
        QVERIFY(SavePicture(picture, red, FORMAT_PNG));
        { std::ofstream(*m_folder / "broken.png") << "not a picture"; }

        QStringList visibleOptions;
        QColor redPreview, brokenPreview;
        WhenShown<CPictureFileDialog>([&](CPictureFileDialog& dialog) {
            // The guard closes the dialog however the steps end. Without it Trigger would not
            // return.
            const auto close = qScopeGuard([&] { dialog.reject(); });
            // These are the option controls of both the save and the thumbnail dialog, and Open
            // must show none of them.
            for (const char* name : {"quality", "maxOn", "maxKb", "thumbWidth", "thumbHeight", "thumbAspect"})
                if (IsShown(dialog, name)) visibleOptions << name;
            // The folder is set first, so that the bare file names below are found in it.
            dialog.setDirectory(QString::fromStdString(m_folder->Path().string()));
            dialog.selectFile(QStringLiteral("red.png"));
            (void)QTest::qWaitFor([&] { return PreviewCentre(dialog).isValid(); });
            // The wait's result is dropped on purpose: after a timeout the colour is still
            // invalid, and the comparison with red at the end fails.
            redPreview = PreviewCentre(dialog);
            // The broken file comes second, so an empty preview means the red picture was taken
            // away, not that none had been shown yet.
            dialog.selectFile(QStringLiteral("broken.png"));
            (void)QTest::qWaitFor([&] { return !PreviewCentre(dialog).isValid(); });
            brokenPreview = PreviewCentre(dialog);
        });
        Trigger(ID_FILE_OPEN);
        QCOMPARE(visibleOptions, QStringList());
        QCOMPARE(redPreview, QColor(Qt::red));
        QVERIFY(!brokenPreview.isValid());
        // Selecting and previewing files must not open a document, and the dialog was cancelled.
        QVERIFY(m_app->Template()->Frames().empty());
    }

    void thumbnailIsWrittenBesideThePicture() {
        const std::string cat = WriteCat();
        QVERIFY(m_app->Template()->OpenDocumentFile(cat));
        QString suggested, type;
        // It starts as true so that the check fails if the steps never run.
        bool limitShown = true;
        QString refusal;
        WhenShown<CPictureFileDialog>([&](CPictureFileDialog& dialog) {
            suggested = NameBox(dialog)->text();
            type = dialog.selectedNameFilter();
            limitShown = IsShown(dialog, "maxOn");
            // A size the thumbnail tool does not take keeps the dialog open.
            Type(dialog, "thumbWidth", "0");
            // The message box appears during Confirm, so its steps must be in place before that
            // call.
            WhenShown<QMessageBox>([&](QMessageBox& box) {
                refusal = box.text();
                box.accept();
            });
            Confirm(dialog);
            Type(dialog, "thumbWidth", "50");
            Type(dialog, "thumbHeight", "10");
            // The box may start either way and click() toggles it, so it is clicked only when it
            // is off.
            auto* aspect = dialog.findChild<QCheckBox*>(QStringLiteral("thumbAspect"));
            if (!aspect->isChecked()) aspect->click();
            Confirm(dialog);
        });
        Trigger(ID_CREATE_THUMBNAIL);
        QCOMPARE(suggested, QStringLiteral("tn_cat.png"));
        QVERIFY(type.startsWith("PNG files"));
        QVERIFY(!limitShown);
        // Only the fixed start of the message is compared, which leaves the upper limit free to
        // change.
        QVERIFY2(refusal.startsWith(QStringLiteral("Please enter an integer between 1 and ")), qPrintable(refusal));
        const CPicture thumbnail = LoadedPicture(*m_folder / "tn_cat.png");
        QVERIFY2(thumbnail.IsValid(), thumbnail.GetLastError());
        QCOMPARE(thumbnail.GetWidth(), 50u);
        // The kept proportion wins over the typed height of 10: 50 * 300 / 400 = 37.5, cut to 37.
        QCOMPARE(thumbnail.GetHeight(), 37u);
    }

    // Started as "kestrix flower.jpg" in the photo's folder, after another dialog showed some other
    // folder: derived pictures are offered beside the photo under names of their own, and a name
    // typed over the offer never replaces the photo.
    void derivedPicturesStartBesideThePictureUnderNamesOfTheirOwn() {
        const std::filesystem::path work = m_folder->Path() / "work";
        std::filesystem::create_directories(work / "frames");
        CPicture photo(64, 48, 24);
        QVERIFY(SavePicture(photo, (work / "flower.jpg").string(), FORMAT_JPG));
        // Binary mode stops line ending translation, so two results are equal only if the files
        // match byte for byte.
        const auto bytes = [](const std::filesystem::path& path) {
            std::ifstream in(path, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        };
        const std::string original = bytes(work / "flower.jpg");
        const std::filesystem::path started = std::filesystem::current_path();
        std::filesystem::current_path(work);
        // The current folder belongs to the whole process. The guard puts it back even when a
        // check below returns early.
        const auto back = qScopeGuard([&] { std::filesystem::current_path(started); });
        // The bare name is found only while the current folder is "work".
        CPictureDocument* doc = m_app->Template()->OpenDocumentFile("flower.jpg");
        QVERIFY(doc);
        QCOMPARE(doc->GetPathName(), (work / "flower.jpg").string());
        // Moving away makes a stored relative path useless: "flower.jpg" does not exist here, so
        // the later steps depend on the full path checked above.
        std::filesystem::current_path(m_folder->Path());

        QFileDialog elsewhere(nullptr, QStringLiteral("Elsewhere"), QString::fromStdString((work / "frames").string()));
        // The steps reach into the dialog's widgets, which a native dialog does not have.
        elsewhere.setOption(QFileDialog::DontUseNativeDialog);
        WhenShown<QFileDialog>([](QFileDialog& dialog) {
            // The dialog's default mode accepts a name that does not exist yet, so "picked.png"
            // needs no file.
            dialog.selectFile(QStringLiteral("picked.png"));
            Confirm(dialog);
        });
        elsewhere.exec();

        const QString folder = QString::fromStdString(work.string());
        QString iconFolder, iconName;
        WhenShown<CIconFileDialog>([&](CIconFileDialog& dialog) {
            iconFolder = dialog.directory().absolutePath();
            iconName = NameBox(dialog)->text();
            // The photo's own name is typed over the offer. The save must add its extension and
            // write "flower.jpg.ico" beside the photo.
            NameBox(dialog)->setText(QStringLiteral("flower.jpg"));
            Confirm(dialog);
        });
        Trigger(ID_SAVE_ICON);
        QCOMPARE(iconFolder, folder);
        QCOMPARE(iconName, QStringLiteral("icon_flower.ico"));
        QCOMPARE(LoadedPicture((work / "flower.jpg.ico").string()).GetType(), int(FORMAT_ICO));

        QString thumbnailFolder, thumbnailName;
        WhenShown<CPictureFileDialog>([&](CPictureFileDialog& dialog) {
            thumbnailFolder = dialog.directory().absolutePath();
            thumbnailName = NameBox(dialog)->text();
            Confirm(dialog);
        });
        Trigger(ID_CREATE_THUMBNAIL);
        QCOMPARE(thumbnailFolder, folder);
        // The thumbnail offer keeps the photo's extension, while the icon offer swaps it for
        // "ico".
        QCOMPARE(thumbnailName, QStringLiteral("tn_flower.jpg"));
        QVERIFY(LoadedPicture((work / "tn_flower.jpg").string()).IsValid());
        // Compared last, so that it covers both the icon and the thumbnail save.
        QVERIFY(bytes(work / "flower.jpg") == original);
    }

    // Open reads any file a codec recognises, whatever its name; each list offers what its side can do.
    void openReadsAFileWithoutAnExtensionAndTheListsAreTrue() {
        // The file holds PNG data, but its name says nothing about that, so only the contents can
        // identify it.
        const std::string path = *m_folder / "photo_noext";
        CPicture picture(20, 10, 24);
        QVERIFY(SavePicture(picture, path, FORMAT_PNG));
        QStringList openTypes;
        WhenShown<CPictureFileDialog>([&](CPictureFileDialog& dialog) {
            openTypes = dialog.nameFilters();
            // A full path moves the dialog to the folder as well as selecting the file.
            dialog.selectFile(QString::fromStdString(path));
            Confirm(dialog);
        });
        Trigger(ID_FILE_OPEN);
        QCOMPARE(m_app->Template()->Frames().size(), size_t{1});
        QCOMPARE(Frame().ActiveFrame()->Document().GetPathName(), path);
        QCOMPARE(openTypes.last(), QStringLiteral("All files (*)"));
        QVERIFY(openTypes.first().startsWith(QStringLiteral("Supported files")));
        QVERIFY(!openTypes.join(' ').contains(QStringLiteral("j2k")));

        QStringList saveTypes;
        WhenShown<CPictureFileDialog>([&](CPictureFileDialog& dialog) {
            saveTypes = dialog.nameFilters();
            dialog.reject();
        });
        // Save As works on the document opened in the first half, so the order of the halves
        // matters.
        Trigger(ID_FILE_SAVE_AS);
        QVERIFY(saveTypes.first().startsWith(QStringLiteral("Supported files")));
        QVERIFY(!saveTypes.first().contains(QStringLiteral("wmf")));
        QVERIFY(!saveTypes.join(' ').contains(QStringLiteral("All files")));
    }

    void dialogsShowTheirPartsWholeAndKeepTheSizeTheUserGives() {
        QVERIFY(OpenHopper());
        QSize first;
        bool optionsWhole = false;
        WhenShown<CPictureFileDialog>([&](CPictureFileDialog& dialog) {
            first = dialog.size();
            // The quality box's parent holds the options. If it is narrower than its size hint,
            // some of them are cut off.
            const QWidget* options = NumberBox(dialog, "quality")->parentWidget();
            optionsWhole = options->width() >= options->sizeHint().width();
            // The height is changed so that the next dialog cannot match merely by opening at the
            // same size as this one.
            dialog.resize(first.width(), first.height() - 33);
            dialog.reject();
        });
        Trigger(ID_FILE_SAVE_AS);
        QVERIFY(optionsWhole);
        QSize next;
        WhenShown<CPictureFileDialog>([&](CPictureFileDialog& dialog) {
            next = dialog.size();
            dialog.reject();
        });
        Trigger(ID_FILE_OPEN);
        // The size outlives a cancel and passes from the Save dialog to the Open dialog, so both
        // share one remembered size.
        QCOMPARE(next, QSize(first.width(), first.height() - 33));
    }

    void iconSizeIsTakenAtTheClickAndKeptOnCancel() {
        const std::string cat = WriteCat();
        QVERIFY(m_app->Template()->OpenDocumentFile(cat));
        WhenShown<CIconFileDialog>([](CIconFileDialog& dialog) {
            dialog.findChild<QRadioButton*>(QStringLiteral("iconSize32"))->click();
            Confirm(dialog);
        });
        Trigger(ID_SAVE_ICON);
        const CPicture icon = LoadedPicture(*m_folder / "icon_cat.ico");
        QVERIFY2(icon.IsValid(), icon.GetLastError());
        QCOMPARE(icon.GetType(), int(FORMAT_ICO));
        // The 400 x 300 picture is not square, but the icon must be.
        QCOMPARE(icon.GetWidth(), 32u);
        QCOMPARE(icon.GetHeight(), 32u);

        // A remembered index outside the five checks the size it makes: 24 x 24.
        CSettings& settings = m_app->State().m_settings;
        settings.m_icon_size = 7;
        QStringList checked;
        WhenShown<CIconFileDialog>([&](CIconFileDialog& dialog) {
            // The names of all checked buttons are gathered, so comparing with a list of one also
            // proves that no second button is checked.
            for (QRadioButton* button : dialog.findChildren<QRadioButton*>())
                if (button->isChecked()) checked << button->objectName();
            dialog.findChild<QRadioButton*>(QStringLiteral("iconSize64"))->click();
            dialog.reject();
        });
        Trigger(ID_SAVE_ICON);
        QCOMPARE(checked, QStringList{QStringLiteral("iconSize24")});
        // The 64 button is index 4, the last of the five. It replaces the 7 although the dialog
        // was rejected.
        QCOMPARE(settings.m_icon_size, 4);
    }
};

KESTRIX_EDITOR_TEST(CFileDialogsTest)
#include "test_file_dialogs.moc"
