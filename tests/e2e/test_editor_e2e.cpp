// Starts the real editor under a virtual X display, drives it like a user and checks what it wrote.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "catalogue/profile.h"
#include "catalogue/setting_ranges.h"
#include "catalogue/settings.h"
#include "kit/codecs/picture_files.h"
#include "kit/picture.h"
#include "test_support.h"

namespace {

// The shell's command -v exits with 0 only when it finds the tool; tests that need a display skip
// themselves otherwise.
bool ToolPresent(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null").c_str()) == 0;
}

// Single quotes keep spaces, as in "green meadow.bmp", within one shell argument. The text must
// hold no single quote of its own.
std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// Runs a driving script under a virtual X display in the folder, the editor on the picture.
// More arguments for the script follow the saved name.
int RunUnderX(const CTempFolder& folder, const char* script, const std::string& picture, const std::string& saved,
              const std::string& more = {}) {
    // The profile and the state folder point into the scratch folder, so a run neither reads nor
    // changes the user's own. The -a option lets xvfb-run pick a free display number, and timeout
    // ends a run that hangs after 240 seconds. The extra arguments are not quoted, so the shell
    // splits them at spaces.
    const std::string command =
        "cd " + Quoted(folder.Path().string()) + " && KESTRIX_PROFILE=" + Quoted(folder / "kestrix.ini") +
        " XDG_STATE_HOME=" + Quoted(folder / "state") + " timeout 240 xvfb-run -a -s '-screen 0 1280x1024x24' sh " +
        Quoted(script) + " " + Quoted(KESTRIX_EDITOR) + " " + Quoted(picture) + " " + Quoted(saved) + " " + more +
        " >" + Quoted(folder / "editor.log") + " 2>&1";
    // This is the raw status from the system call, not an exit code; callers may only compare it
    // with 0.
    return std::system(command.c_str());
}

// What a command printed on its standard output and standard error, and its exit status.
struct SCommandResult {
    int status = -1;
    std::string output;
};

SCommandResult RunCapturing(const CTempFolder& folder, const std::string& command) {
    const std::string log = folder / "command.log";
    SCommandResult result;
    // Standard output is redirected first and standard error then joined to it; the other way
    // round, errors would miss the log. Each call overwrites the log of the one before.
    result.status = std::system((command + " >" + Quoted(log) + " 2>&1").c_str());
    std::ifstream file(log);
    result.output.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return result;
}

}  // namespace

TEST(EditorEndToEnd, HelpAndVersionAnswerOnTheTerminalWithoutADisplay) {
    const CTempFolder folder;
    // With the display variables removed there is nothing to connect to, so both answers must be
    // given before the editor tries to open a window.
    const std::string editor = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " + Quoted(KESTRIX_EDITOR);
    const SCommandResult help = RunCapturing(folder, editor + " --help");
    EXPECT_EQ(help.status, 0) << help.output;
    EXPECT_EQ(help.output.rfind("Usage: kestrix [OPTION]... [FILE]...\n", 0), 0u) << help.output;
    const SCommandResult version = RunCapturing(folder, editor + " --version");
    EXPECT_EQ(version.status, 0) << version.output;
    // Only the start is compared, so the rest of the version number may change freely.
    EXPECT_EQ(version.output.rfind("kestrix 1.", 0), 0u) << version.output;
    // An option the editor does not know stops it before a window opens.
    const SCommandResult unknown =
        RunCapturing(folder, "QT_QPA_PLATFORM=offscreen " + Quoted(KESTRIX_EDITOR) + " --colour a.jpg");
    EXPECT_NE(unknown.status, 0);
    EXPECT_NE(unknown.output.find("unknown option '--colour'"), std::string::npos) << unknown.output;
}

TEST(EditorEndToEnd, RandomEffectUndoSaveAsAndExitWriteThePictureAndTheProfile) {
    if (!ToolPresent("xvfb-run") || !ToolPresent("xdotool")) GTEST_SKIP() << "xvfb-run and xdotool are needed";
    CTempFolder folder;
    const std::string original = folder / "green meadow.bmp";
    CPicture picture(96, 64, 24);
    // Each colour part stays within a byte: x * 2 reaches 190, 200 - y goes down to 137 and x + y
    // reaches 158. Red and green together differ for each pixel, so a shifted or mirrored picture
    // would be noticed.
    for (long y = 0; y < 64; ++y)
        for (long x = 0; x < 96; ++x)
            picture.SetPixelColor(x, y, RGB(uint8_t(x * 2), uint8_t(200 - y), uint8_t(x + y)));
    ASSERT_TRUE(SavePicture(picture, original, FORMAT_BMP));

    const std::string profile = folder / "kestrix.ini";
    const std::string saved = folder / "saved.png";
    ASSERT_EQ(RunUnderX(folder, KESTRIX_E2E_SCRIPT, original, saved), 0)
        << "the editor run failed; see its log in " << folder.Path();

    // The effect was undone, so the saved picture is the original.
    CPicture written = LoadedPicture(saved);
    ASSERT_TRUE(written.IsValid()) << written.GetLastError();
    EXPECT_EQ(written.GetType(), FORMAT_PNG);
    ASSERT_EQ(written.GetWidth(), 96u);
    ASSERT_EQ(written.GetHeight(), 64u);
    // A grid of samples is enough here, since an effect left in place or a moved picture would
    // show in many pixels.
    for (long y = 0; y < 64; y += 7)
        for (long x = 0; x < 96; x += 5) {
            // Only the three colour parts are compared; the fourth byte of RGBQUAD is left out.
            const RGBQUAD a = written.GetPixelColor(x, y, false), b = picture.GetPixelColor(x, y, false);
            ASSERT_TRUE(a.rgbRed == b.rgbRed && a.rgbGreen == b.rgbGreen && a.rgbBlue == b.rgbBlue) << x << "," << y;
        }

    // Every key the settings record has is in the profile the editor wrote at exit.
    const std::string reference = folder / "reference.ini";
    // Saving a fresh record to a new file yields the full list of keys, so this test needs no list
    // of its own that would have to follow each new setting.
    ASSERT_EQ(SaveSettings(CSettings{}, reference), "");
    CProfile expected, actual;
    ASSERT_EQ(expected.Load(reference), CProfile::LoadResult::Read);
    ASSERT_EQ(actual.Load(profile), CProfile::LoadResult::Read);
    int keys = 0;
    for (const std::string& key : expected.Keys("Vellumcraft")) {
        // Only the key's presence is checked, because the values of the bare record need not be
        // those the editor had at exit.
        EXPECT_TRUE(actual.Get("Vellumcraft", key).has_value()) << key;
        ++keys;
    }
    // Without this, an empty reference would let the loop pass without checking anything.
    EXPECT_GT(keys, 0);
    // The name just saved under, not the one opened, must be first in the recent files.
    EXPECT_EQ(actual.Get("Recent File List", "File1").value_or(""), saved);
}

TEST(EditorEndToEnd, ASelectionDrawnByHandCropsThePicture) {
    if (!ToolPresent("xvfb-run") || !ToolPresent("xdotool")) GTEST_SKIP() << "xvfb-run and xdotool are needed";
    CTempFolder folder;
    // Every pixel's colour names its place: x in red and the blue's high half, y in green and its low half.
    const auto colourAt = [](long x, long yFromTop) {
        return RGB(uint8_t(x % 256), uint8_t(yFromTop % 256), uint8_t((x / 256) * 16 + yFromTop / 256));
    };
    const std::string original = folder / "wide.png";
    CPicture picture(400, 300, 24);
    // Row 0 is the bottom row of a picture, so the row y from the top is stored at 299 - y.
    for (long y = 0; y < 300; ++y)
        for (long x = 0; x < 400; ++x) picture.SetPixelColor(x, 299 - y, colourAt(x, y));
    ASSERT_TRUE(SavePicture(picture, original, FORMAT_PNG));
    const std::string saved = folder / "cropped.png";
    ASSERT_EQ(RunUnderX(folder, KESTRIX_E2E_SELECTION_SCRIPT, original, saved), 0)
        << "the editor run failed; see its log in " << folder.Path();

    // The rectangle was 150 x 100 window pixels at zoom 1: its box holds both edges.
    CPicture written = LoadedPicture(saved);
    ASSERT_TRUE(written.IsValid()) << written.GetLastError();
    ASSERT_EQ(written.GetWidth(), 151u);
    ASSERT_EQ(written.GetHeight(), 101u);
    // In a picture 101 rows high, row 100 is the top one, so this is the top left corner of the
    // crop.
    const RGBQUAD corner = written.GetPixelColor(0, 100, false);
    // This undoes colourAt: red 44 and blue 17 give 44 + 256 * 1 = 300, green 4 and blue 17 give 4
    // + 256 * 1 = 260. The test thus learns where the selection began from the picture itself and
    // need not know where the window placed it.
    const long left = corner.rgbRed + 256 * (corner.rgbBlue / 16), top = corner.rgbGreen + 256 * (corner.rgbBlue % 16);
    // Counted from that corner, the samples must continue the original's pattern, which rules out
    // scaling and mirroring as well as a wrong offset.
    for (long y = 0; y < 101; y += 4)
        for (long x = 0; x < 151; x += 3)
            ASSERT_EQ(RGBQUADtoRGB(written.GetPixelColor(x, 100 - y, false)), colourAt(left + x, top + y))
                << x << "," << y;
}

TEST(EditorEndToEnd, AChangedPictureComesBackAfterTheEditorIsKilled) {
    if (!ToolPresent("xvfb-run") || !ToolPresent("xdotool")) GTEST_SKIP() << "xvfb-run and xdotool are needed";
    CTempFolder folder;
    const std::string original = folder / "killed.bmp";
    CPicture picture(120, 80, 24);
    for (long y = 0; y < 80; ++y)
        for (long x = 0; x < 120; ++x) picture.SetPixelColor(x, y, RGB(uint8_t(x * 2), uint8_t(y * 3), 90));
    ASSERT_TRUE(SavePicture(picture, original, FORMAT_BMP));
    // The saved name is empty but still passed as a quoted argument. The result is looked for in
    // the original file itself.
    ASSERT_EQ(RunUnderX(folder, KESTRIX_E2E_RECOVERY_SCRIPT, original, ""), 0)
        << "the editor run failed; see its log in " << folder.Path();

    // The file now holds the random effect's result, which only the recovery copy had kept.
    CPicture written = LoadedPicture(original);
    ASSERT_TRUE(written.IsValid()) << written.GetLastError();
    // A changed size already counts as a change, and it must be tested first: the loops below read
    // both pictures at the same places and run only when the sizes agree.
    bool changed = written.GetWidth() != 120 || written.GetHeight() != 80;
    for (long y = 0; y < 80 && !changed; ++y)
        for (long x = 0; x < 120 && !changed; ++x)
            changed =
                RGBQUADtoRGB(written.GetPixelColor(x, y, false)) != RGBQUADtoRGB(picture.GetPixelColor(x, y, false));
    EXPECT_TRUE(changed);
    // Saved and closed: no copy is left behind.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder / "state"))
        EXPECT_NE(entry.path().extension(), ".kxr") << entry.path();
}

TEST(EditorEndToEnd, ADropShadowPreviewedAndAppliedSavesWhatTheBatchProgramMakes) {
    if (!ToolPresent("xvfb-run") || !ToolPresent("xdotool")) GTEST_SKIP() << "xvfb-run and xdotool are needed";
    CTempFolder folder;
    const std::string original = folder / "shadowed.bmp";
    CPicture picture(120, 80, 24);
    for (long y = 0; y < 80; ++y)
        for (long x = 0; x < 120; ++x) picture.SetPixelColor(x, y, RGB(uint8_t(x * 2), uint8_t(y * 3), 90));
    ASSERT_TRUE(SavePicture(picture, original, FORMAT_BMP));
    const std::string saved = folder / "editor.png";
    ASSERT_EQ(RunUnderX(folder, KESTRIX_E2E_SHADOW_SCRIPT, original, saved), 0)
        << "the editor run failed; see its log in " << folder.Path();

    // The profile the editor wrote at exit remembers the thickness; the batch program reads the rest
    // of the dialog's values from it.
    CProfile profile;
    ASSERT_EQ(profile.Load(folder / "kestrix.ini"), CProfile::LoadResult::Read);
    // The default thickness is 2, so a 7 can only have come from the run itself.
    EXPECT_EQ(profile.Get("Vellumcraft", "m_drop_shadow_thickness").value_or(""), "7");
    const std::string batch = folder / "batch.png";
    // The thickness is given outright and the other shadow values come from the editor's own
    // profile, so both programs work from the same numbers on the same file.
    const std::string command = std::string(KESTRIX_BATCH) + " drop-shadow --thickness 7 " + Quoted(original) + " -o " +
                                Quoted(batch) + " --profile " + Quoted(folder / "kestrix.ini") + " --quiet";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    CPicture fromEditor = LoadedPicture(saved), fromBatch = LoadedPicture(batch);
    ASSERT_TRUE(fromEditor.IsValid()) << fromEditor.GetLastError();
    ASSERT_TRUE(fromBatch.IsValid()) << fromBatch.GetLastError();
    ASSERT_EQ(fromEditor.GetWidth(), fromBatch.GetWidth());
    ASSERT_EQ(fromEditor.GetHeight(), fromBatch.GetHeight());
    // The shadow makes the picture wider. Without this check, two programs that both did nothing
    // would agree and pass.
    EXPECT_GT(fromEditor.GetWidth(), picture.GetWidth());
    // The two results must be equal in every pixel, so no sampling is used here.
    for (uint32_t y = 0; y < fromEditor.GetHeight(); ++y)
        for (uint32_t x = 0; x < fromEditor.GetWidth(); ++x)
            ASSERT_EQ(RGBQUADtoRGB(fromEditor.GetPixelColor(x, y, false)),
                      RGBQUADtoRGB(fromBatch.GetPixelColor(x, y, false)))
                << x << "," << y;
}

TEST(EditorEndToEnd, ResizeImageToANewWidthIsWhatTheSavedFileHas) {
    if (!ToolPresent("xvfb-run") || !ToolPresent("xdotool")) GTEST_SKIP() << "xvfb-run and xdotool are needed";
    CTempFolder folder;
    const std::string original = folder / "tall.png";
    CPicture picture(96, 64, 24);
    for (long y = 0; y < 64; ++y)
        for (long x = 0; x < 96; ++x)
            picture.SetPixelColor(x, y, RGB(uint8_t(x * 2), uint8_t(200 - y), uint8_t(x + y)));
    ASSERT_TRUE(SavePicture(picture, original, FORMAT_PNG));
    // The dialog opens on the sizes, keeping the proportion.
    CSettings settings;
    // The file does not exist, so this only fills the record with defaults; a bare record would
    // not have them.
    LoadSettings(settings, folder / "none.ini", folder.Path().string());
    settings.m_resize_scale = false;
    settings.m_resize_keep = true;
    // This is the path RunUnderX hands to the editor as its profile, so it has to be written
    // before the run.
    ASSERT_EQ(SaveSettings(settings, folder / "kestrix.ini"), "");
    const std::string saved = folder / "resized.png";
    // The last argument goes on to the script as the new width.
    ASSERT_EQ(RunUnderX(folder, KESTRIX_E2E_RESIZE_SCRIPT, original, saved, "48"), 0)
        << "the editor run failed; see its log in " << folder.Path();

    CPicture written = LoadedPicture(saved);
    ASSERT_TRUE(written.IsValid()) << written.GetLastError();
    EXPECT_EQ(written.GetWidth(), 48u);
    // Halving the width from 96 to 48 must halve the height from 64 to 32, as the proportion is
    // kept.
    EXPECT_EQ(written.GetHeight(), 32u);
}
