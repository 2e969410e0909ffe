/*
 * Recolours one area of a drawn frame in place, keeping the transform together with the profile it
 * was made from.
 */
#include "view/display_colours.h"

void CDisplayColours::Convert(const std::vector<uint8_t>& pictureProfile, QImage& frame, const QRect& area) {
    if (pictureProfile.empty()) return;
    if (pictureProfile != m_source || !m_transform.IsValid()) {
        m_source = pictureProfile;
        m_transform = CColourTransform(m_source, m_display);
    }
    // Clipped first, because the pointer arithmetic below holds only for rows and columns inside
    // the frame.
    const QRect inside = area & frame.rect();
    if (!m_transform.IsValid() || inside.isEmpty() || frame.format() != QImage::Format_ARGB32_Premultiplied) return;
    const size_t stride = static_cast<size_t>(frame.bytesPerLine()) / sizeof(uint32_t);
    auto* first = reinterpret_cast<uint32_t*>(frame.scanLine(inside.top())) + inside.left();
    m_transform.Apply(first, static_cast<size_t>(inside.width()), static_cast<size_t>(inside.height()), stride);
}
