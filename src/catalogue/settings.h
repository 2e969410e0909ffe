#pragma once
// The settings record: every remembered tool parameter, one member per profile key, named as the key.
// Tools seed their dialogs from it and write their values back; it reaches the profile only at exit.
#include <functional>
#include <string>

#include "catalogue/profile.h"
#include "kit/kit_types.h"

// The profile section that holds every key of the record.
inline constexpr const char* kSettingsSection = "Vellumcraft";

class CSettings {
public:
    // Takes every key from the profile; a missing key, or an empty path, gets its default.
    // Paths are defaulted below programFolder.
    void Read(const CProfile& profile, const std::string& programFolder);
    // Replaces every picture file setting by the file find names for it.
    void ResolvePictureFiles(const std::function<std::string(const std::string&)>& find);
    // Writes every key into the profile's section, in the record's fixed order.
    void Write(CProfile& profile) const;

    // Where the program's own picture folders (img/patterns, img/frames, img/mask) live.
    std::string m_program_folder;

    int m_drop_shadow_thickness = 0;
    int m_drop_shadow_x = 0;
    int m_drop_shadow_y = 0;
    std::string m_drop_shadow_bimg;
    int m_drop_shadow_img = 0;
    COLORREF m_drop_shadow_bcol = 0;
    COLORREF m_drop_shadow_bgcol = 0;
    int m_drop_shadow_border = 0;

    std::string m_frame_bimg;
    int m_frame_thickness = 0;
    int m_frame_x = 0;
    int m_frame_y = 0;
    int m_frame_img = 0;
    COLORREF m_frame_bcol = 0;
    COLORREF m_frame_bgcol = 0;
    int m_frame_rounded = 0;

    int m_3d_thickness = 0;
    COLORREF m_3d_bcol = 0;
    int m_3d_transparent = 0;

    float m_resize_factor = 0;
    bool m_resize_keep = false;
    bool m_resize_scale = false;

    int m_box_opacity = 0;
    int m_box_top = 0;
    int m_box_bottom = 0;
    int m_box_left = 0;
    int m_box_right = 0;
    int m_box_bs = 0;
    COLORREF m_box_bcol = 0;

    int m_blurEdge_bs = 0;
    COLORREF m_blurEdge_bcol = 0;
    int m_blurEdge_choice = 0;
    std::string m_blurEdge_bimg;
    int m_blurEdge_img = 0;

    std::string m_maskIt_bimg;
    std::string m_maskIt_bimg2;
    int m_maskIt_img = 0;
    COLORREF m_maskIt_bcol = 0;

    std::string m_frameText_txt;
    int m_frameText_height = 0;
    int m_frameText_pos = 0;
    int m_frameText_vert = 0;
    int m_frameText_horz = 0;
    COLORREF m_frameText_col = 0;

    std::string m_picture_bimg;

    int m_split_horz = 0;
    int m_split_vert = 0;
    bool m_split_border = false;
    COLORREF m_split_bcol = 0;
    int m_split_gap = 0;

    int m_jpeg_quality = 0;

    std::string m_bg_image;
    int m_bg_choice = 0;
    bool m_bg_grey = false;

    int m_icon_size = 0;
    int m_save_bytes = 0;
    bool m_save_max = false;
    // Saves leave out EXIF, XMP and the colour profile (privacy: EXIF may hold where a photo was taken).
    bool m_strip_metadata = false;
    // A colour picture saved as GIF is dithered onto its palette instead of taking the nearest colours.
    bool m_gif_dither = false;

    int m_mirror_horz = 0;
    int m_mirror_vert = 0;

    int m_thumbnail_width = 0;
    int m_thumbnail_height = 0;
    int m_thumbnail_aspect = 0;

    std::string m_texture_bimg;
    int m_texture_opacity = 0;

    COLORREF m_spin_bcol = 0;
    int m_spin_copies = 0;
    int m_spin_angle = 0;

    COLORREF m_colour_bcol = 0;
    COLORREF m_colour_new_bcol = 0;
    int m_colour_tr = 0;
    int m_colour_tg = 0;
    int m_colour_tb = 0;

    // Megabytes the undo steps of all pictures may hold in memory before the oldest go to disk.
    int m_undo_memory_mb = 0;
    // Pictures with more pixels are refused, which stops decompression bombs.
    int m_max_pixels = 0;
    // A picture whose pixels would take more than this percentage of the machine's memory is
    // opened only when the user agrees (the editor) or --max-pixels allows it (kestrix-batch).
    int m_decode_memory_percent = 0;
    // Print and Print Preview scale the picture to fill the page.
    bool m_print_fit = false;
};

// The picture-size limit the settings ask for; the kit's default where it is not positive.
uint64_t PixelLimitOf(const CSettings& settings);

// The profile file: $KESTRIX_PROFILE when set, else kestrix/kestrix.ini in the user's configuration
// folder ($XDG_CONFIG_HOME, or ~/.config).
std::string ProfilePath();

// The folder of a program file: the path cut at its last separator (a bare name stays whole).
std::string ProgramFolderOf(const std::string& programPath);

// The profile key of a member of the record; nullptr for a member that has none.
const char* SettingKeyOf(int CSettings::*member);
const char* SettingKeyOf(COLORREF CSettings::*member);
const char* SettingKeyOf(bool CSettings::*member);
const char* SettingKeyOf(float CSettings::*member);
const char* SettingKeyOf(std::string CSettings::*member);

// Writes the record into the profile file atomically, keeping its other sections and keys in place;
// storeMore adds what else belongs in the file. A damaged file is kept aside first (CProfile::Save).
// Returns an empty text on success, else what went wrong.
std::string SaveSettings(const CSettings& settings, const std::string& profilePath,
                         const std::function<void(CProfile& profile)>& storeMore = {});
