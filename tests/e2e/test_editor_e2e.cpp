// Starts the real editor under a virtual X display, drives it like a user and checks what it wrote.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "catalogue/profile.h"
#include "catalogue/settings.h"
#include "kit/picture.h"
#include "test_support.h"

namespace {

bool ToolPresent(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null").c_str()) == 0;
}

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

}  // namespace

TEST(EditorEndToEnd, RandomEffectUndoSaveAsAndExitWriteThePictureAndTheProfile) {
    if (!ToolPresent("xvfb-run") || !ToolPresent("xdotool")) GTEST_SKIP() << "xvfb-run and xdotool are needed";
    CTempFolder folder;
    const std::string original = folder / "green meadow.bmp";
    CPicture picture(96, 64, 24);
    for (long y = 0; y < 64; ++y)
        for (long x = 0; x < 96; ++x)
            picture.SetPixelColor(x, y, RGB(uint8_t(x * 2), uint8_t(200 - y), uint8_t(x + y)));
    ASSERT_TRUE(picture.Save(original, FORMAT_BMP));

    const std::string profile = folder / "kestrix.ini";
    const std::string saved = folder / "saved.png";
    const std::string command = "cd " + Quoted(folder.Path().string()) + " && KESTRIX_PROFILE=" + Quoted(profile) +
                                " timeout 240 xvfb-run -a -s '-screen 0 1280x1024x24' sh " +
                                Quoted(KESTRIX_E2E_SCRIPT) + " " + Quoted(KESTRIX_EDITOR) + " " + Quoted(original) +
                                " " + Quoted(saved) + " >" + Quoted(folder / "editor.log") + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << "the editor run failed; see its log in " << folder.Path();

    // The effect was undone, so the saved picture is the original.
    CPicture written(saved);
    ASSERT_TRUE(written.IsValid()) << written.GetLastError();
    EXPECT_EQ(written.GetType(), FORMAT_PNG);
    ASSERT_EQ(written.GetWidth(), 96u);
    ASSERT_EQ(written.GetHeight(), 64u);
    for (long y = 0; y < 64; y += 7)
        for (long x = 0; x < 96; x += 5) {
            const RGBQUAD a = written.GetPixelColor(x, y, false), b = picture.GetPixelColor(x, y, false);
            ASSERT_TRUE(a.rgbRed == b.rgbRed && a.rgbGreen == b.rgbGreen && a.rgbBlue == b.rgbBlue) << x << "," << y;
        }

    // Every key the settings record has is in the profile the editor wrote at exit.
    const std::string reference = folder / "reference.ini";
    ASSERT_EQ(SaveSettings(CSettings{}, reference), "");
    CProfile expected, actual;
    ASSERT_EQ(expected.Load(reference), CProfile::LoadResult::Read);
    ASSERT_EQ(actual.Load(profile), CProfile::LoadResult::Read);
    int keys = 0;
    for (const std::string& key : expected.Keys("Vellumcraft")) {
        EXPECT_TRUE(actual.Get("Vellumcraft", key).has_value()) << key;
        ++keys;
    }
    EXPECT_GT(keys, 0);
    EXPECT_EQ(actual.Get("Recent File List", "File1").value_or(""), saved);
}
