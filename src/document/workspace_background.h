#pragma once
// The workspace background choice prepared at start-up from the settings record.
#include <memory>

#include "kit/picture.h"

class CSettings;

struct CWorkspaceBackgroundState {
    // The picture file m_bg_image; kept (empty) when unreadable; none when the choice is "none".
    std::unique_ptr<CPicture> m_picture;
    bool m_use_builtin = false;
    bool m_no_tint = false;
    // The workspace window applies the choice once and clears this.
    bool m_refresh = false;
};

CWorkspaceBackgroundState PrepareWorkspaceBackground(const CSettings& settings);
