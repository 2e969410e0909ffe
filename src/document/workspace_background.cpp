/*
 * Turns the background settings into the state the workspace starts with.
 */
#include "document/workspace_background.h"

#include "catalogue/settings.h"
#include "kit/codecs/picture_files.h"

namespace {
enum BackgroundChoice { kBuiltinPicture = 0, kNoPicture = 1 };
}

CWorkspaceBackgroundState PrepareWorkspaceBackground(const CSettings& settings) {
    CWorkspaceBackgroundState state;
    state.m_use_builtin = settings.m_bg_choice == kBuiltinPicture;
    // Choice 0 loads the file too; 1 alone skips it.
    if (settings.m_bg_choice != kNoPicture) {
        state.m_picture = std::make_unique<CPicture>();
        LoadPicture(*state.m_picture, settings.m_bg_image);
    }
    state.m_no_tint = !settings.m_bg_grey;
    // True for "none" as well, so that this choice is also applied.
    state.m_refresh = settings.m_bg_choice > kBuiltinPicture;
    return state;
}
