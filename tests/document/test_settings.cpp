// The settings record and its profile file.
#include <fstream>

#include "catalogue/profile.h"
#include "catalogue/settings.h"
#include "document/workspace_background.h"
#include "test_support.h"

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

}  // namespace

TEST(Settings, MissingProfileGivesDefaultsAndFullPaths) {
    CTempFolder folder;
    CSettings settings;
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
    EXPECT_EQ(settings.m_frame_bimg, "/opt/kestrix/img/patterns/cragmoor.jpg");
    EXPECT_EQ(settings.m_maskIt_bimg, "/opt/kestrix/img/mask/gradent right.jpg");
    EXPECT_EQ(settings.m_picture_bimg, "/opt/kestrix/img/frames/blue sky.jpg");

    // At exit the full default paths are written.
    ASSERT_EQ(SaveSettings(settings, folder / "none.ini"), "");
    CProfile written;
    ASSERT_EQ(written.Load(folder / "none.ini"), CProfile::LoadResult::Read);
    EXPECT_EQ(written.Get(kSettingsSection, "m_bg_image"), "/opt/kestrix/img/patterns/bg.jpg");
    EXPECT_EQ(written.Get(kSettingsSection, "m_resize_factor"), "750");
}

TEST(Settings, StoredValuesAreConvertedAndWrittenBack) {
    CTempFolder folder;
    const std::string path = folder / "kestrix.ini";
    WriteFile(path,
              "[Other]\nkeep=this\n\n[Vellumcraft]\nm_resize_keep=5\nm_save_max=-3\nm_resize_factor=1250\n"
              "m_frame_bimg=\nm_frame_img=0\nm_drop_shadow_img=7\nm_maskIt_img=1\nm_maskIt_bimg=/p/m.jpg\n"
              "m_3d_bcol=-16777216\nm_frameText_txt=Two words \n");
    CSettings settings;
    ASSERT_EQ(LoadSettings(settings, path, "/prog"), "");
    EXPECT_TRUE(settings.m_resize_keep);
    EXPECT_TRUE(settings.m_save_max);
    EXPECT_FLOAT_EQ(settings.m_resize_factor, 1.25f);
    EXPECT_EQ(settings.m_frame_bimg, "/prog/img/patterns/cragmoor.jpg");
    // Neighbouring keys keep their own values; int flags are taken as stored.
    EXPECT_EQ(settings.m_frame_img, 0);
    EXPECT_EQ(settings.m_drop_shadow_img, 7);
    EXPECT_EQ(settings.m_maskIt_img, 1);
    EXPECT_EQ(settings.m_maskIt_bimg, "/p/m.jpg");
    EXPECT_EQ(settings.m_3d_bcol, 0xFF000000u);
    EXPECT_EQ(settings.m_frameText_txt, "Two words ");

    ASSERT_EQ(SaveSettings(settings, path), "");
    CProfile written;
    ASSERT_EQ(written.Load(path), CProfile::LoadResult::Read);
    EXPECT_EQ(written.Get(kSettingsSection, "m_resize_keep"), "1");
    EXPECT_EQ(written.Get(kSettingsSection, "m_save_max"), "1");
    EXPECT_EQ(written.Get(kSettingsSection, "m_resize_factor"), "1250");
    EXPECT_EQ(written.Get(kSettingsSection, "m_drop_shadow_img"), "7");
    EXPECT_EQ(written.Get(kSettingsSection, "m_3d_bcol"), "-16777216");
    EXPECT_EQ(written.Get("Other", "keep"), "this");
}

TEST(Settings, KeysAreWrittenInTheirFixedOrder) {
    CTempFolder folder;
    CSettings settings;
    LoadSettings(settings, folder / "a.ini", "/prog");
    ASSERT_EQ(SaveSettings(settings, folder / "a.ini"), "");
    const std::string text = ReadFile(folder / "a.ini");
    ASSERT_EQ(text.rfind("[Vellumcraft]\nm_drop_shadow_thickness=2\n", 0), 0u);
    // The indented box writes its colour before its size; the split keys come after the save keys.
    EXPECT_LT(text.find("m_box_bcol="), text.find("m_box_bs="));
    EXPECT_LT(text.find("m_save_max="), text.find("m_split_horz="));
    EXPECT_LT(text.find("m_thumbnail_aspect="), text.find("m_mirror_horz="));
    EXPECT_NE(text.find("\nm_colour_tb=50\n"), std::string::npos);
}

TEST(Settings, DamagedProfileGivesDefaultsAndStaysUntilWritten) {
    CTempFolder folder;
    const std::string path = folder / "kestrix.ini";
    const std::string damaged = std::string("[Vellumcraft]\nm_save_bytes=10\n\x01\x02 garbage\0\xff", 40);
    WriteFile(path, damaged);
    CSettings settings;
    EXPECT_NE(LoadSettings(settings, path, "/prog"), "");
    EXPECT_EQ(settings.m_save_bytes, 350);
    EXPECT_EQ(ReadFile(path), damaged);

    settings.m_save_bytes = 99;
    ASSERT_EQ(SaveSettings(settings, path), "");
    CSettings again;
    EXPECT_EQ(LoadSettings(again, path, "/prog"), "");
    EXPECT_EQ(again.m_save_bytes, 99);
}

TEST(Settings, NonNumericValueGivesTheDefault) {
    CProfile profile;
    ASSERT_TRUE(profile.Parse("[Vellumcraft]\nm_split_gap=ten\nm_split_horz= 4\nm_split_vert=99999999999\n"));
    CSettings settings;
    settings.Read(profile, "/prog");
    EXPECT_EQ(settings.m_split_gap, 10);
    EXPECT_EQ(settings.m_split_horz, 4);
    EXPECT_EQ(settings.m_split_vert, 1);
}

TEST(Settings, ProfilePathFollowsTheEnvironment) {
    setenv("KESTRIX_PROFILE", "/tmp/chosen.ini", 1);
    EXPECT_EQ(ProfilePath(), "/tmp/chosen.ini");
    unsetenv("KESTRIX_PROFILE");
    setenv("XDG_CONFIG_HOME", "/home/u/cfg", 1);
    EXPECT_EQ(ProfilePath(), "/home/u/cfg/kestrix/kestrix.ini");
    EXPECT_EQ(ProgramFolderOf("/usr/lib/kestrix/kestrix"), "/usr/lib/kestrix");
    EXPECT_EQ(ProgramFolderOf("kestrix"), "kestrix");
}

TEST(WorkspaceBackground, ChoiceDecidesWhetherThePictureIsRead) {
    CTempFolder folder;
    CSettings settings;
    settings.Read(CProfile(), "/prog");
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
