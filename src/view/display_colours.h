#pragma once
// Shows a picture's pixels in the display's colours: a picture with an embedded colour profile is
// converted from it to the display's profile as it is drawn. The pixels themselves stay as they are.
#include <QImage>
#include <QRect>
#include <cstdint>
#include <vector>

#include "kit/colour_profile.h"

class CDisplayColours {
public:
    // The display's profile; empty means sRGB (Qt does not give the X11 screen's profile).
    explicit CDisplayColours(std::vector<uint8_t> displayProfile = {}) : m_display(std::move(displayProfile)) {}

    // Converts the area of a 32-bit frame that shows a picture with this profile, already composed
    // over the opaque background (so its pixels are opaque).
    // An empty or unusable profile leaves the frame as drawn. The transform is made once per profile.
    void Convert(const std::vector<uint8_t>& pictureProfile, QImage& frame, const QRect& area);

private:
    std::vector<uint8_t> m_display;
    std::vector<uint8_t> m_source;
    CColourTransform m_transform;
};
