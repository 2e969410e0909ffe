/*
 * Carries the settings record between memory and one section of a profile, driven by a single
 * table that ties each key to a member of CSettings and its default. Read and Write walk the table
 * and choose the conversion by the type of the member pointer, and KeyOf searches it the other
 * way, from member to key. A setting added to the table is therefore read, written and found by
 * SettingKeyOf with no further code. SaveSettings loads the file again before it writes, so that
 * its other contents survive.
 */
#include "catalogue/settings.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <variant>

#include "catalogue/profile.h"
#include "kit/picture.h"

namespace {

using IntMember = int CSettings::*;
using ColourMember = COLORREF CSettings::*;
using BoolMember = bool CSettings::*;
using TextMember = std::string CSettings::*;
using FactorMember = float CSettings::*;

// A path is a text whose empty value means "the default file below the program folder".
struct PathMember {
    // Wrapped in a type of its own because a bare pointer would be the same type as TextMember,
    // and std::visit and std::get_if could not tell a path from a text.
    TextMember member;
};

// One row of the table. The type held in member decides which of the two defaults counts: text
// must not be null for texts and paths, which use it as it is, and number is ignored for them.
struct SSettingKey {
    const char* name;
    std::variant<IntMember, ColourMember, BoolMember, TextMember, PathMember, FactorMember> member;
    // The 750 of m_resize_factor, for example, stands for a factor of 0.75.
    int number;        // default of integers, colours, flags; the stored thousandths of a factor
    const char* text;  // default of texts; the path below the program folder of paths
};

// Every key of the record with its default, in the order they are written to the profile.
const SSettingKey kKeys[] = {
    {"m_drop_shadow_thickness", &CSettings::m_drop_shadow_thickness, 2, nullptr},
    {"m_drop_shadow_x", &CSettings::m_drop_shadow_x, 25, nullptr},
    {"m_drop_shadow_y", &CSettings::m_drop_shadow_y, 25, nullptr},
    {"m_drop_shadow_bimg", PathMember{&CSettings::m_drop_shadow_bimg}, 0, "/img/patterns/bg.jpg"},
    {"m_drop_shadow_img", &CSettings::m_drop_shadow_img, 1, nullptr},
    {"m_drop_shadow_bcol", &CSettings::m_drop_shadow_bcol, 0x000000, nullptr},
    {"m_drop_shadow_bgcol", &CSettings::m_drop_shadow_bgcol, 0xFFFFFF, nullptr},
    {"m_drop_shadow_border", &CSettings::m_drop_shadow_border, 1, nullptr},
    {"m_frame_bimg", PathMember{&CSettings::m_frame_bimg}, 0, "/img/patterns/cragmoor.jpg"},
    {"m_frame_thickness", &CSettings::m_frame_thickness, 10, nullptr},
    {"m_frame_x", &CSettings::m_frame_x, 25, nullptr},
    {"m_frame_y", &CSettings::m_frame_y, 25, nullptr},
    {"m_frame_img", &CSettings::m_frame_img, 1, nullptr},
    {"m_frame_bcol", &CSettings::m_frame_bcol, 0x000000, nullptr},
    {"m_frame_bgcol", &CSettings::m_frame_bgcol, 0xFFFFFF, nullptr},
    {"m_frame_rounded", &CSettings::m_frame_rounded, 0, nullptr},
    {"m_3d_thickness", &CSettings::m_3d_thickness, 20, nullptr},
    {"m_3d_bcol", &CSettings::m_3d_bcol, 0xC83232, nullptr},
    {"m_3d_transparent", &CSettings::m_3d_transparent, 1, nullptr},
    {"m_resize_factor", &CSettings::m_resize_factor, 750, nullptr},
    {"m_resize_keep", &CSettings::m_resize_keep, 1, nullptr},
    {"m_resize_scale", &CSettings::m_resize_scale, 1, nullptr},
    {"m_box_opacity", &CSettings::m_box_opacity, 50, nullptr},
    {"m_box_top", &CSettings::m_box_top, 20, nullptr},
    {"m_box_bottom", &CSettings::m_box_bottom, 20, nullptr},
    {"m_box_left", &CSettings::m_box_left, 20, nullptr},
    {"m_box_right", &CSettings::m_box_right, 20, nullptr},
    {"m_box_bcol", &CSettings::m_box_bcol, 0xC82828, nullptr},
    {"m_box_bs", &CSettings::m_box_bs, 4, nullptr},
    {"m_blurEdge_bs", &CSettings::m_blurEdge_bs, 25, nullptr},
    {"m_blurEdge_bcol", &CSettings::m_blurEdge_bcol, 0xC89696, nullptr},
    {"m_blurEdge_choice", &CSettings::m_blurEdge_choice, 0, nullptr},
    {"m_blurEdge_bimg", PathMember{&CSettings::m_blurEdge_bimg}, 0, "/img/patterns/cragmoor.jpg"},
    {"m_blurEdge_img", &CSettings::m_blurEdge_img, 1, nullptr},
    {"m_maskIt_bimg", PathMember{&CSettings::m_maskIt_bimg}, 0, "/img/mask/gradient right.jpg"},
    {"m_maskIt_bimg2", PathMember{&CSettings::m_maskIt_bimg2}, 0, "/img/patterns/brick.jpg"},
    {"m_maskIt_img", &CSettings::m_maskIt_img, 0, nullptr},
    {"m_maskIt_bcol", &CSettings::m_maskIt_bcol, 0xC86464, nullptr},
    {"m_frameText_txt", &CSettings::m_frameText_txt, 0, "Text"},
    {"m_frameText_height", &CSettings::m_frameText_height, 12, nullptr},
    {"m_frameText_pos", &CSettings::m_frameText_pos, 7, nullptr},
    {"m_frameText_vert", &CSettings::m_frameText_vert, 20, nullptr},
    {"m_frameText_horz", &CSettings::m_frameText_horz, 20, nullptr},
    {"m_frameText_col", &CSettings::m_frameText_col, 0x000000, nullptr},
    {"m_picture_bimg", PathMember{&CSettings::m_picture_bimg}, 0, "/img/frames/blue sky.png"},
    {"m_texture_bimg", PathMember{&CSettings::m_texture_bimg}, 0, "/img/patterns/blue.jpg"},
    {"m_texture_opacity", &CSettings::m_texture_opacity, 50, nullptr},
    {"m_spin_bcol", &CSettings::m_spin_bcol, 0x642828, nullptr},
    {"m_spin_copies", &CSettings::m_spin_copies, 3, nullptr},
    {"m_spin_angle", &CSettings::m_spin_angle, 25, nullptr},
    {"m_jpeg_quality", &CSettings::m_jpeg_quality, 95, nullptr},
    {"m_bg_image", PathMember{&CSettings::m_bg_image}, 0, "/img/patterns/bg.jpg"},
    {"m_bg_choice", &CSettings::m_bg_choice, 0, nullptr},
    {"m_bg_grey", &CSettings::m_bg_grey, 1, nullptr},
    {"m_icon_size", &CSettings::m_icon_size, 0, nullptr},
    {"m_save_bytes", &CSettings::m_save_bytes, 350, nullptr},
    {"m_save_max", &CSettings::m_save_max, 0, nullptr},
    {"m_strip_metadata", &CSettings::m_strip_metadata, 0, nullptr},
    {"m_gif_dither", &CSettings::m_gif_dither, 0, nullptr},
    {"m_undo_memory_mb", &CSettings::m_undo_memory_mb, 1024, nullptr},
    {"m_split_horz", &CSettings::m_split_horz, 2, nullptr},
    {"m_split_vert", &CSettings::m_split_vert, 1, nullptr},
    {"m_split_border", &CSettings::m_split_border, 0, nullptr},
    {"m_split_bcol", &CSettings::m_split_bcol, 0x000000, nullptr},
    {"m_split_gap", &CSettings::m_split_gap, 10, nullptr},
    {"m_thumbnail_width", &CSettings::m_thumbnail_width, 50, nullptr},
    {"m_thumbnail_height", &CSettings::m_thumbnail_height, 50, nullptr},
    {"m_thumbnail_aspect", &CSettings::m_thumbnail_aspect, 1, nullptr},
    {"m_mirror_horz", &CSettings::m_mirror_horz, 1, nullptr},
    {"m_mirror_vert", &CSettings::m_mirror_vert, 1, nullptr},
    {"m_colour_bcol", &CSettings::m_colour_bcol, 0x3232C8, nullptr},
    {"m_colour_new_bcol", &CSettings::m_colour_new_bcol, 0xC83232, nullptr},
    {"m_colour_tr", &CSettings::m_colour_tr, 50, nullptr},
    {"m_colour_tg", &CSettings::m_colour_tg, 50, nullptr},
    {"m_colour_tb", &CSettings::m_colour_tb, 50, nullptr},
    {"m_max_pixels", &CSettings::m_max_pixels, static_cast<int>(kDefaultMaxPixels), nullptr},
    {"m_decode_memory_percent", &CSettings::m_decode_memory_percent, 25, nullptr},
    {"m_print_fit", &CSettings::m_print_fit, 0, nullptr},
};

// The factor is stored in thousandths, read through the single-precision constant 0.001.
constexpr float kFactorUnit = 0.001f;

// The stored number is taken as unsigned, so a negative one in the file becomes a large positive
// factor and not a negative one.
float FactorFromStored(int stored) { return static_cast<float>(static_cast<uint32_t>(stored)) * kFactorUnit; }

// Cuts off what is finer than a thousandth: 0.75 gives 750, and so does 0.7506.
int FactorToStored(float factor) {
    const float thousandths = std::trunc(factor * 1000.0f);
    // Out of range values wrap like the stored unsigned number they came from.
    if (!(std::fabs(thousandths) < 9.0e18f)) return 0;
    // Goes through 64 bits because converting a float straight to a 32-bit type that cannot hold
    // it is undefined. A factor of 3,000,000 makes 3,000,000,000, which is stored as -1294967296,
    // and FactorFromStored turns that back into about 3,000,000. The check above keeps the value
    // within 64 bits and, being written as a negation, also catches a factor that is not a number.
    return static_cast<int>(static_cast<uint32_t>(static_cast<int64_t>(thousandths)));
}

}  // namespace

// Sets every member that the table names: a key the profile lacks gives its default, so nothing is
// left over from an earlier Read. LoadSettings relies on this when it removes keys and reads
// again.
void CSettings::Read(const CProfile& profile, const std::string& programFolder) {
    m_program_folder = programFolder;
    for (const SSettingKey& key : kKeys) {
        const char* section = kSettingsSection;
        // The lambda is compiled once for each member type, and if constexpr drops the branches
        // that would not compile for that type.
        std::visit(
            [&](auto member) {
                using Member = decltype(member);
                if constexpr (std::is_same_v<Member, IntMember>)
                    this->*member = profile.GetInt(section, key.name, key.number);
                else if constexpr (std::is_same_v<Member, ColourMember>)
                    this->*member = static_cast<COLORREF>(profile.GetInt(section, key.name, key.number));
                else if constexpr (std::is_same_v<Member, BoolMember>)
                    this->*member = profile.GetInt(section, key.name, key.number) != 0;
                else if constexpr (std::is_same_v<Member, FactorMember>)
                    this->*member = FactorFromStored(profile.GetInt(section, key.name, key.number));
                else if constexpr (std::is_same_v<Member, TextMember>)
                    this->*member = profile.Get(section, key.name).value_or(key.text);
                else {
                    // A missing key and an empty value both lead to the default file. The default
                    // texts begin with '/', so programFolder must come without one at its end:
                    // "/opt/kestrix" and "/img/patterns/bg.jpg" join to
                    // "/opt/kestrix/img/patterns/bg.jpg".
                    std::string path = profile.Get(section, key.name).value_or("");
                    this->*member.member = path.empty() ? programFolder + key.text : path;
                }
            },
            key.member);
    }
}

// Puts each path through find and keeps what it returns; ordinary texts are left alone. It has to
// run after Read, which sets the paths anew from the profile.
void CSettings::ResolvePictureFiles(const std::function<std::string(const std::string&)>& find) {
    for (const SSettingKey& key : kKeys)
        if (const auto* path = std::get_if<PathMember>(&key.member)) this->*path->member = find(this->*path->member);
}

// Writes every key of the table, also those that still have their default. A default path is
// written in full, with the program folder that Read put before it. Keys of the profile that are
// not in the table are not touched.
void CSettings::Write(CProfile& profile) const {
    for (const SSettingKey& key : kKeys) {
        const char* section = kSettingsSection;
        std::visit(
            [&](auto member) {
                using Member = decltype(member);
                // Each branch undoes the one for the same type in Read, and the two must be
                // changed together. Colours go out as plain decimal integers, so 0xC83232 is
                // written as 13120050.
                if constexpr (std::is_same_v<Member, IntMember>) profile.SetInt(section, key.name, this->*member);
                else if constexpr (std::is_same_v<Member, ColourMember>)
                    profile.SetInt(section, key.name, static_cast<int>(this->*member));
                else if constexpr (std::is_same_v<Member, BoolMember>)
                    profile.SetInt(section, key.name, this->*member ? 1 : 0);
                else if constexpr (std::is_same_v<Member, FactorMember>)
                    profile.SetInt(section, key.name, FactorToStored(this->*member));
                else if constexpr (std::is_same_v<Member, TextMember>) profile.Set(section, key.name, this->*member);
                else profile.Set(section, key.name, this->*member.member);
            },
            key.member);
    }
}

// The first variable that is set and not empty decides. KESTRIX_PROFILE names the file itself,
// while the other two name a folder to which the rest of the path is added; without any of them
// the path starts at the current folder.
std::string ProfilePath() {
    if (const char* chosen = std::getenv("KESTRIX_PROFILE"); chosen && *chosen) return chosen;
    std::string folder;
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config) folder = config;
    else if (const char* home = std::getenv("HOME"); home && *home) folder = std::string(home) + "/.config";
    else folder = ".";
    return folder + "/kestrix/kestrix.ini";
}

std::string ProgramFolderOf(const std::string& programPath) {
    const auto slash = programPath.find_last_of('/');
    // The slash is cut off as well, as Read expects: "/opt/kestrix/kestrix-batch" gives
    // "/opt/kestrix". For a program in the root folder the result is empty, which still joins
    // correctly with defaults that begin with '/'.
    return slash == std::string::npos ? programPath : programPath.substr(0, slash);
}

namespace {

// Finds the key of a member by comparing member pointers row by row. Pointers of different types
// cannot be compared, so the row's type is checked first, at compile time.
template <class Member>
const char* KeyOf(Member member) {
    for (const SSettingKey& key : kKeys) {
        const bool found = std::visit(
            [member](auto held) {
                // Paths are std::string members too, so a caller asking for one passes a
                // TextMember; the next branch looks inside PathMember for it.
                if constexpr (std::is_same_v<decltype(held), Member>) return held == member;
                else if constexpr (std::is_same_v<decltype(held), PathMember> && std::is_same_v<Member, TextMember>)
                    return held.member == member;
                else return false;
            },
            key.member);
        // The name is a string literal in the table, so the pointer stays valid as long as the
        // program runs.
        if (found) return key.name;
    }
    // The member has no row in the table. A caller that makes a std::string of the result, as
    // SettingsOutOfRange does, must ask only for members that have one.
    return nullptr;
}

}  // namespace

// The overloads fix the pointer type for KeyOf, which stays private to this file along with the
// table.
const char* SettingKeyOf(int CSettings::*member) { return KeyOf(member); }
const char* SettingKeyOf(COLORREF CSettings::*member) { return KeyOf(member); }
const char* SettingKeyOf(bool CSettings::*member) { return KeyOf(member); }
const char* SettingKeyOf(float CSettings::*member) { return KeyOf(member); }
const char* SettingKeyOf(std::string CSettings::*member) { return KeyOf(member); }

std::string SaveSettings(const CSettings& settings, const std::string& profilePath,
                         const std::function<void(CProfile& profile)>& storeMore) {
    // Other sections and keys of the file (the recent-file list) stay where they are.
    CProfile profile;
    // The result is not needed: when the file is missing the profile is empty and Save makes a new
    // one, and of a damaged file the good lines are kept.
    profile.Load(profilePath);
    // Comes before Write, so where both set the same key of the settings section, the value from
    // settings stands.
    if (storeMore) storeMore(profile);
    settings.Write(profile);
    return profile.Save(profilePath);
}

uint64_t PixelLimitOf(const CSettings& settings) {
    // Zero and negative values mean the default limit. The sign is tested before the cast, which
    // would turn -1 into the largest 64-bit number and so into no limit at all.
    return settings.m_max_pixels > 0 ? static_cast<uint64_t>(settings.m_max_pixels) : kDefaultMaxPixels;
}
