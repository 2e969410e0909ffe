// The numeric pad's zoom keys pressed on a real X display. Synthesised key events match the keypad
// shortcuts on any platform; only the X server's own key events show how X11 maps them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <cstdlib>
#include <filesystem>

#include "app/image_app.h"
#include "app/main_frame.h"
#include "document/document.h"
#include "kit/codecs/picture_files.h"
#include "platform/child_frame.h"
#include "platform/doc_template.h"
#include "platform/view_base.h"
#include "test_support.h"

namespace {

constexpr const char* kInsideDisplay = "KESTRIX_KEYPAD_TEST_ON_DISPLAY";

bool ToolPresent(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null").c_str()) == 0;
}

// Lets the program work until the condition holds or five seconds pass.
template <typename Condition>
bool WaitFor(Condition condition) {
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < 5000) QApplication::processEvents(QEventLoop::AllEvents, 50);
    return condition();
}

}  // namespace

TEST(KeypadKeys, ZoomTheActivePictureOnARealDisplay) {
    if (!std::getenv(kInsideDisplay)) {
        if (!ToolPresent("xvfb-run") || !ToolPresent("xdotool")) GTEST_SKIP() << "xvfb-run and xdotool are needed";
        // This test again, inside a virtual X display.
        const std::string self = std::filesystem::read_symlink("/proc/self/exe");
        const std::string command = std::string("timeout 120 xvfb-run -a -s '-screen 0 1280x1024x24' env ") +
                                    kInsideDisplay + "=1 QT_QPA_PLATFORM=xcb '" + self +
                                    "' --gtest_filter=KeypadKeys.ZoomTheActivePictureOnARealDisplay";
        EXPECT_EQ(std::system(command.c_str()), 0);
        return;
    }

    int argc = 1;
    char name[] = "test_keypad_keys";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    CTempFolder folder;
    CImageApp app(folder / "kestrix.ini", folder.Path().string());
    app.InitInstance({});
    const std::string path = folder / "picture.bmp";
    CPicture picture(64, 48, 24);
    ASSERT_TRUE(SavePicture(picture, path, FORMAT_BMP));
    CPictureDocument* doc = app.Template()->OpenDocumentFile(path);
    ASSERT_TRUE(doc);
    CMainFrame& frame = *app.MainFrame();
    frame.activateWindow();
    ASSERT_TRUE(WaitFor([&frame] { return frame.isActiveWindow(); }));
    frame.ActiveFrame()->View()->setFocus();

    const struct {
        const char* key;
        float zoom;
    } presses[] = {{"KP_Add", 1.5f}, {"KP_Add", 2.25f}, {"KP_Subtract", 1.5f}, {"KP_Divide", 1.0f}};
    for (const auto& press : presses) {
        ASSERT_EQ(std::system((std::string("xdotool key ") + press.key).c_str()), 0);
        EXPECT_TRUE(WaitFor([doc, &press] { return doc->GetZoom() == press.zoom; }))
            << press.key << " left the zoom at " << doc->GetZoom();
    }
    app.Template()->Frames().front()->Discard();
}
