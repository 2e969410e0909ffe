// The settings record and its profile file.
#include <sys/stat.h>

#include <fstream>

#include "catalogue/profile.h"
#include "catalogue/setting_ranges.h"
#include "catalogue/settings.h"
#include "document/workspace_background.h"
#include "test_support.h"

namespace {

// The whole file is returned as it stands on disk. A file that cannot be opened gives an empty
// string, so a comparison with expected text fails instead of throwing.
std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// The temporary stream is destroyed at the end of the statement, which flushes and closes the
// file, so the next statement already sees the text. An existing file is replaced, not added to.
void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

}  // namespace

TEST(Settings, MissingProfileGivesDefaultsAndFullPaths) {
    CTempFolder folder;
    CSettings settings;
    // A profile that does not exist is an ordinary first start: the warning comes back empty and
    // the record is filled with defaults.
    EXPECT_EQ(LoadSettings(settings, folder / "none.ini", "/opt/kestrix"), "");
    EXPECT_EQ(settings.m_drop_shadow_thickness, 2);
    EXPECT_EQ(settings.m_drop_shadow_bgcol, 0xFFFFFFu);
    EXPECT_EQ(settings.m_3d_bcol, RGB(50, 50, 200));
    EXPECT_FLOAT_EQ(settings.m_resize_factor, 0.75f);
    EXPECT_TRUE(settings.m_resize_keep);
    EXPECT_FALSE(settings.m_save_max);
    EXPECT_EQ(settings.m_save_bytes, 350);
    EXPECT_EQ(settings.m_jpeg_quality, 95);
    EXPECT_EQ(settings.m_frameText_txt, "Text");
    EXPECT_EQ(settings.m_colour_bcol, RGB(200, 50, 50));
    // The default pictures lie below the program folder, so the third argument of LoadSettings is
    // what these paths start with.
    EXPECT_EQ(settings.m_frame_bimg, "/opt/kestrix/img/patterns/cragmoor.jpg");
    EXPECT_EQ(settings.m_maskIt_bimg, "/opt/kestrix/img/mask/gradient right.jpg");
    EXPECT_EQ(settings.m_picture_bimg, "/opt/kestrix/img/frames/blue sky.png");

    // At exit the full default paths are written.
    ASSERT_EQ(SaveSettings(settings, folder / "none.ini"), "");
    CProfile written;
    ASSERT_EQ(written.Load(folder / "none.ini"), CProfile::LoadResult::Read);
    EXPECT_EQ(written.Get(kSettingsSection, "m_bg_image"), "/opt/kestrix/img/patterns/bg.jpg");
    // The factor is stored as a whole number of thousandths: 0.75 is written as 750.
    EXPECT_EQ(written.Get(kSettingsSection, "m_resize_factor"), "750");
}

TEST(Settings, StoredValuesAreConvertedAndWrittenBack) {
    CTempFolder folder;
    const std::string path = folder / "kestrix.ini";
    // One text holds several conversions at once: flags other than 0 and 1, an empty path, a
    // negative colour and a text that ends in a space. The section before the settings belongs to
    // someone else and has to survive the save.
    WriteFile(path,
              "[Other]\nkeep=this\n\n[Vellumcraft]\nm_resize_keep=5\nm_save_max=-3\nm_resize_factor=1250\n"
              "m_frame_bimg=\nm_frame_img=0\nm_drop_shadow_img=7\nm_maskIt_img=1\nm_maskIt_bimg=/p/m.jpg\n"
              "m_3d_bcol=-16777216\nm_frameText_txt=Two words \n");
    CSettings settings;
    ASSERT_EQ(LoadSettings(settings, path, "/prog"), "");
    // For a bool setting any number but 0 counts as true, negative ones too, so 5 and -3 both read
    // as true. The number itself is lost: both are written back as 1 below.
    EXPECT_TRUE(settings.m_resize_keep);
    EXPECT_TRUE(settings.m_save_max);
    // 1250 thousandths make 1.25, and saving turns it back into 1250.
    EXPECT_FLOAT_EQ(settings.m_resize_factor, 1.25f);
    // A path key with nothing after its equals sign is treated like a missing one and gets the
    // default path.
    EXPECT_EQ(settings.m_frame_bimg, "/prog/img/patterns/cragmoor.jpg");
    // Neighbouring keys keep their own values; int flags are taken as stored.
    EXPECT_EQ(settings.m_frame_img, 0);
    EXPECT_EQ(settings.m_drop_shadow_img, 7);
    EXPECT_EQ(settings.m_maskIt_img, 1);
    EXPECT_EQ(settings.m_maskIt_bimg, "/p/m.jpg");
    // Colours are stored as signed 32-bit numbers. -16777216 has the same bits as 0xFF000000, and
    // the save below must give the signed form again.
    EXPECT_EQ(settings.m_3d_bcol, 0xFF000000u);
    // The trailing space is part of the text and must not be trimmed.
    EXPECT_EQ(settings.m_frameText_txt, "Two words ");

    ASSERT_EQ(SaveSettings(settings, path), "");
    CProfile written;
    ASSERT_EQ(written.Load(path), CProfile::LoadResult::Read);
    EXPECT_EQ(written.Get(kSettingsSection, "m_resize_keep"), "1");
    EXPECT_EQ(written.Get(kSettingsSection, "m_save_max"), "1");
    EXPECT_EQ(written.Get(kSettingsSection, "m_resize_factor"), "1250");
    EXPECT_EQ(written.Get(kSettingsSection, "m_drop_shadow_img"), "7");
    EXPECT_EQ(written.Get(kSettingsSection, "m_3d_bcol"), "-16777216");
    // Saving works on the profile already on disk, so a section the settings know nothing of is
    // kept.
    EXPECT_EQ(written.Get("Other", "keep"), "this");
}

TEST(Settings, KeysAreWrittenInTheirFixedOrder) {
    CTempFolder folder;
    CSettings settings;
    LoadSettings(settings, folder / "a.ini", "/prog");
    ASSERT_EQ(SaveSettings(settings, folder / "a.ini"), "");
    const std::string text = ReadFile(folder / "a.ini");
    // Searching backwards from position 0 can match only at the very start, so this checks how the
    // file begins. The same idiom is used for the warnings and files below.
    ASSERT_EQ(text.rfind("[Vellumcraft]\nm_drop_shadow_thickness=2\n", 0), 0u);
    // The indented box writes its colour before its size; the split keys come after the save keys.
    EXPECT_LT(text.find("m_box_bcol="), text.find("m_box_bs="));
    EXPECT_LT(text.find("m_save_max="), text.find("m_split_horz="));
    EXPECT_LT(text.find("m_thumbnail_aspect="), text.find("m_mirror_horz="));
    // The newlines on both sides make this match a whole line, so neither a longer key nor a
    // longer value such as 500 would pass.
    EXPECT_NE(text.find("\nm_colour_tb=50\n"), std::string::npos);
}

TEST(Settings, ADamagedProfileKeepsItsGoodLinesAndIsKeptAsideWhenReplaced) {
    const std::string before = "; comment\n[Other]\nkeep=this\n[Vellumcraft]\nm_save_bytes=10\nm_unknown=kept\n";
    const std::string after = "m_split_gap=7\n[Recent File List]\nFile1=/p/a.png\n";
    struct SCase {
        const char* name;
        // A line with a NUL needs its length given, or the string would end there: the nine
        // characters of the key and equals sign, the NUL and the x make 11.
        std::string bad;    // the bad line
        // The warning writes a NUL as the four characters \x00 and cuts a very long line to 60
        // characters followed by three dots, so even the ten megabyte line gives a short message.
        std::string shown;  // what the warning shows of it
        bool readsOn;       // the keys after it have a section
    } cases[] = {
        {"no equals sign", "just words", "just words", true},
        {"a NUL byte", std::string("m_box_bs=\0x", 11), "m_box_bs=\\x00x", true},
        {"a line of ten megabytes", std::string(10u << 20, 'x'), std::string(60, 'x') + "...", true},
        {"a key without a name", "=5", "=5", true},
        // Which section the keys after it were meant for cannot be told: they stay in the copy.
        {"a header without its bracket", "[Recent File List", "[Recent File List", false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CTempFolder folder;
        const std::string path = folder / "kestrix.ini";
        const std::string original = before + c.bad + "\n" + after;
        WriteFile(path, original);
        CSettings settings;
        CProfile::LoadResult read{};
        const std::string warning = LoadSettings(settings, path, "/prog", &read);
        EXPECT_EQ(read, CProfile::LoadResult::Damaged);
        EXPECT_EQ(warning.rfind("The settings file " + path + " is damaged at line 7: " + c.shown + "\n", 0), 0u)
            << warning;
        // The lines before the bad one and after it are read.
        EXPECT_EQ(settings.m_save_bytes, 10);
        // The file holds 7. After a broken header the key belongs to no known section, so the
        // setting has its default of 10 instead.
        EXPECT_EQ(settings.m_split_gap, c.readsOn ? 7 : 10);
        // Loading only reports the damage; the file itself is untouched until something is saved.
        EXPECT_EQ(ReadFile(path), original);

        // A value that differs from the stored 10 shows that the new file really holds the record
        // and is not a copy of the old lines.
        settings.m_save_bytes = 99;
        ASSERT_EQ(SaveSettings(settings, path), "");
        // The copy is made by the save, before the damaged file is replaced, and must equal the
        // original byte for byte, bad line included.
        EXPECT_EQ(ReadFile(path + ".damaged"), original);
        const std::string text = ReadFile(path);
        // Unknown sections and keys stay in their places; the bad line is gone.
        EXPECT_EQ(text.rfind("[Other]\nkeep=this\n\n[Vellumcraft]\nm_save_bytes=99\nm_unknown=kept\n", 0), 0u)
            << text.substr(0, 200);
        if (c.readsOn) {
            EXPECT_NE(text.find("m_unknown=kept\nm_split_gap=7\n"), std::string::npos);
            EXPECT_NE(text.find("[Recent File List]\nFile1=/p/a.png\n"), std::string::npos);
        }
        CSettings again;
        // The rewritten file has no damage left, so the next load gives no warning.
        EXPECT_EQ(LoadSettings(again, path, "/prog"), "");
        EXPECT_EQ(again.m_save_bytes, 99);

        // A sound file is not kept aside again; the next damaged one takes the next name.
        ASSERT_EQ(SaveSettings(again, path), "");
        EXPECT_FALSE(std::filesystem::exists(path + ".damaged-2"));
        // This file is damaged after the last load, so the save has to notice it from the file on
        // disk and not from what an earlier load found.
        WriteFile(path, "[Vellumcraft\n");
        ASSERT_EQ(SaveSettings(again, path), "");
        EXPECT_EQ(ReadFile(path + ".damaged-2"), "[Vellumcraft\n");
        // A later copy must not overwrite an earlier one, since that may be the only place where
        // the lost lines still exist.
        EXPECT_EQ(ReadFile(path + ".damaged"), original);
    }
}

TEST(Settings, ValuesOutsideTheCataloguesRangesGetTheirDefaults) {
    CTempFolder folder;
    const std::string path = folder / "kestrix.ini";
    struct SCase {
        const char* line;
        // A pointer to the member lets one loop check a different setting for each line.
        int CSettings::*member;
        int fallback;
    } cases[] = {
        {"m_split_horz=2147483647", &CSettings::m_split_horz, 2},
        {"m_jpeg_quality=99999", &CSettings::m_jpeg_quality, 95},
        {"m_jpeg_quality=0", &CSettings::m_jpeg_quality, 95},
        {"m_save_bytes=-1", &CSettings::m_save_bytes, 350},
        // A limit of 0 bytes, which nothing fits.
        {"m_save_bytes=0", &CSettings::m_save_bytes, 350},
        {"m_save_bytes=2000001", &CSettings::m_save_bytes, 350},
        {"m_frame_x=301", &CSettings::m_frame_x, 25},
        {"m_box_top=-2", &CSettings::m_box_top, 20},
        {"m_blurEdge_choice=3", &CSettings::m_blurEdge_choice, 0},
        {"m_thumbnail_width=0", &CSettings::m_thumbnail_width, 50},
        {"m_decode_memory_percent=0", &CSettings::m_decode_memory_percent, 25},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string text = std::string("[Vellumcraft]\nm_frame_y=3\n") + c.line + "\nm_split_vert=4\n";
        WriteFile(path, text);
        CSettings settings;
        CProfile::LoadResult read{};
        const std::string warning = LoadSettings(settings, path, "/prog", &read);
        // A value out of range is not damage: the line is well formed, so the result stays Read
        // and only the warning tells of it.
        EXPECT_EQ(read, CProfile::LoadResult::Read);
        EXPECT_EQ(warning, "The settings file " + path + " has a value out of range at line 3: " + c.line +
                               "\nIts default is used.");
        EXPECT_EQ(settings.*c.member, c.fallback);
        EXPECT_EQ(settings.m_frame_y, 3);
        EXPECT_EQ(settings.m_split_vert, 4);
        // Nothing was damaged, so nothing is kept aside; the default is written in the value's place.
        ASSERT_EQ(SaveSettings(settings, path), "");
        EXPECT_FALSE(std::filesystem::exists(path + ".damaged"));
        EXPECT_EQ(ReadFile(path).rfind("[Vellumcraft]\nm_frame_y=3\n", 0), 0u);
    }
    // The factor's range too: 0 would scale to nothing.
    WriteFile(path, "[Vellumcraft]\nm_resize_factor=0\n");
    CSettings settings;
    EXPECT_NE(LoadSettings(settings, path, "/prog"), "");
    EXPECT_FLOAT_EQ(settings.m_resize_factor, 0.75f);
    // The edges of the ranges are values like any other, and so is every default.
    WriteFile(path, "[Vellumcraft]\nm_split_horz=200\nm_jpeg_quality=1\nm_save_bytes=2000000\nm_box_top=-1\n");
    EXPECT_EQ(LoadSettings(settings, path, "/prog"), "");
    EXPECT_EQ(settings.m_split_horz, 200);
    CSettings defaults;
    defaults.Read(CProfile(), "/prog");
    // The defaults come from an empty profile. If one lay outside its own range, replacing a bad
    // value with it would not help; on failure the message prints the offenders.
    EXPECT_TRUE(SettingsOutOfRange(defaults).empty()) << testing::PrintToString(SettingsOutOfRange(defaults));
}

TEST(Settings, TheProfileIsWrittenThroughItsLinkAndAFolderOrFifoIsNotReplaced) {
    CTempFolder folder;
    std::filesystem::create_directory(folder / "real");
    const std::string target = folder / "real/kestrix.ini";
    WriteFile(target, "[Vellumcraft]\nm_frame_x=9\n");
    const std::string link = folder / "kestrix.ini";
    // The link's target is relative to the folder that holds the link, not to the working
    // directory.
    std::filesystem::create_symlink("real/kestrix.ini", link);
    CSettings settings;
    ASSERT_EQ(LoadSettings(settings, link, "/prog"), "");
    settings.m_frame_x = 11;
    ASSERT_EQ(SaveSettings(settings, link), "");
    // Renaming a new file over the link would leave a plain file here and the old values in the
    // target, so both the link and the target's content are checked.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    CProfile written;
    ASSERT_EQ(written.Load(target), CProfile::LoadResult::Read);
    EXPECT_EQ(written.Get(kSettingsSection, "m_frame_x"), "11");

    const std::string fifo = folder / "fifo.ini";
    // Opening a FIFO for reading normally waits for a writer, and there is none here, so loading
    // must refuse it without waiting.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    CProfile::LoadResult read{};
    EXPECT_EQ(LoadSettings(settings, fifo, "/prog", &read), "The settings file " + fifo + " cannot be read");
    EXPECT_EQ(read, CProfile::LoadResult::Unreadable);
    EXPECT_EQ(SaveSettings(settings, fifo), "Cannot write " + fifo + ": it is not a regular file");
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
}

TEST(Settings, NonNumericValueGivesTheDefault) {
    CProfile profile;
    // Parsing succeeds because each line has a key and an equals sign; whether a value is a number
    // is decided later, in Read.
    ASSERT_TRUE(profile.Parse("[Vellumcraft]\nm_split_gap=ten\nm_split_horz= 4\nm_split_vert=99999999999\n"));
    CSettings settings;
    settings.Read(profile, "/prog");
    EXPECT_EQ(settings.m_split_gap, 10);
    // A space before the number is skipped.
    EXPECT_EQ(settings.m_split_horz, 4);
    // 99999999999 is more than a 32-bit int can hold (2147483647), so it counts as no number and
    // gives the default instead of a truncated value.
    EXPECT_EQ(settings.m_split_vert, 1);
}

TEST(Settings, ProfilePathFollowsTheEnvironment) {
    setenv("KESTRIX_PROFILE", "/tmp/chosen.ini", 1);
    EXPECT_EQ(ProfilePath(), "/tmp/chosen.ini");
    // With this variable gone the path is built from XDG_CONFIG_HOME, with a folder and a file
    // name added.
    unsetenv("KESTRIX_PROFILE");
    setenv("XDG_CONFIG_HOME", "/home/u/cfg", 1);
    EXPECT_EQ(ProfilePath(), "/home/u/cfg/kestrix/kestrix.ini");
    EXPECT_EQ(ProgramFolderOf("/usr/lib/kestrix/kestrix"), "/usr/lib/kestrix");
    // A program name without a slash has no folder part and comes back unchanged.
    EXPECT_EQ(ProgramFolderOf("kestrix"), "kestrix");
}

TEST(WorkspaceBackground, ChoiceDecidesWhetherThePictureIsRead) {
    CTempFolder folder;
    CSettings settings;
    settings.Read(CProfile(), "/prog");
    // The file is never created, so a choice that reads the picture ends with an invalid one. That
    // separates "was read" (a pointer) from "could be read" (IsValid).
    settings.m_bg_image = folder / "missing.jpg";
    settings.m_bg_grey = false;
    struct Case {
        int choice;
        bool read, builtin, refresh;
    } cases[] = {{0, true, true, false}, {1, false, false, true}, {2, true, false, true}};
    for (const Case& c : cases) {
        settings.m_bg_choice = c.choice;
        const CWorkspaceBackgroundState state = PrepareWorkspaceBackground(settings);
        // An unreadable file still leaves an (empty) picture.
        ASSERT_EQ(state.m_picture != nullptr, c.read) << c.choice;
        EXPECT_TRUE(!state.m_picture || !state.m_picture->IsValid());
        EXPECT_EQ(state.m_use_builtin, c.builtin) << c.choice;
        EXPECT_EQ(state.m_refresh, c.refresh) << c.choice;
        EXPECT_TRUE(state.m_no_tint);
    }
}
