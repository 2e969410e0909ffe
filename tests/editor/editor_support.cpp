/*
 * Runs the registered QtTest classes and gives them a fresh editor for each test function.
 * Factories are collected before main starts; main then builds one object at a time and adds up
 * the failures. Answers to modal dialogs must be queued before the step that opens the dialog,
 * because that step blocks until it closes.
 */
#include "editor_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QTimer>
#include <QtTest>
#include <filesystem>
#include <vector>

#include "kit/codecs/picture_files.h"
#include "platform/child_frame.h"
#include "platform/doc_template.h"

namespace {
std::vector<CEditorTestFactory>& Registry() {
    // A static inside the function is built on first use, so registrations from other files'
    // static initialisers find it ready whatever their order.
    static std::vector<CEditorTestFactory> factories;
    return factories;
}
}  // namespace

bool RegisterEditorTest(CEditorTestFactory factory) {
    Registry().push_back(std::move(factory));
    return true;
}

void AnswerNextMessageBox(QMessageBox::StandardButton button) {
    WhenShown<QMessageBox>([button](QMessageBox& box) {
        if (QAbstractButton* answer = box.button(button)) answer->click();
        else box.reject();
    });
}

void AnswerNextFileDialog(const QString& path) {
    WhenShown<QFileDialog>([path](QFileDialog& dialog) {
        dialog.selectFile(path);
        // The accept slot is called by name because QFileDialog declares it protected.
        QMetaObject::invokeMethod(&dialog, "accept");
    });
}

QAction* CEditorFixture::Shown(int id) {
    Frame().Commands().UpdateAction(id);
    return Action(id);
}

CPictureDocument* CEditorFixture::OpenHopper() {
    const std::string path = *m_folder / "hopper.png";
    if (!std::filesystem::exists(path)) {
        CPicture picture(128, 128, 24);
        for (long y = 0; y < 128; ++y)
            for (long x = 0; x < 128; ++x)
                picture.SetPixelColor(x, y, RGB(uint8_t(x * 2), uint8_t(y * 2), uint8_t(255 - x - y / 2)));
        if (!SavePicture(picture, path, FORMAT_PNG)) return nullptr;
    }
    return m_app->Template()->OpenDocumentFile(path);
}

void CEditorFixture::init() {
    m_folder = std::make_unique<CTempFolder>();
    m_app = std::make_unique<CImageApp>(*m_folder / "kestrix.ini", m_folder->Path().string());
    m_app->InitInstance({});
}

void CEditorFixture::cleanup() {
    for (CChildFrame* frame : m_app->Template()->Frames()) frame->Discard();
    // Deletions posted with deleteLater are carried out now, while the application object they may
    // refer to still exists; the folder goes last.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_app.reset();
    m_folder.reset();
}

// KESTRIX_TEST_CLASS=CNameTest runs that class alone, KESTRIX_TEST_SKIP_CLASS=CNameTest all the
// others; the arguments go to QtTest as usual.
int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    const QByteArray onlyClass = qgetenv("KESTRIX_TEST_CLASS");
    const QByteArray skippedClass = qgetenv("KESTRIX_TEST_SKIP_CLASS");
    int failures = 0;
    for (const CEditorTestFactory& factory : Registry()) {
        const std::unique_ptr<QObject> test = factory();
        const char* name = test->metaObject()->className();
        if ((!onlyClass.isEmpty() && onlyClass != name) || skippedClass == name) continue;
        failures += QTest::qExec(test.get(), argc, argv);
    }
    return failures;
}
