/*
 * Judges a whole multi-frame read from its first frame alone, taking a frame count below 1 as 1.
 */
#include "kit/frames_budget.h"

#include <algorithm>

bool AllFramesFit(const CPicture& first, std::string& error) {
    const uint64_t frames = static_cast<uint64_t>(std::max(first.GetNumFrames(), 1L));
    // Starting with the 64-bit frames keeps the whole product 64-bit: 600 frames of 1000 x 1000
    // give 600000000, above 536870912.
    const uint64_t pixels = frames * first.GetWidth() * first.GetHeight();
    if (pixels <= kMaxAllFramesPixels) return true;
    constexpr uint64_t kMillion = 1000000;
    error = std::to_string(frames) + " frames of " + std::to_string(first.GetWidth()) + " x " +
            std::to_string(first.GetHeight()) + " pixels are too many to read them all (" +
            std::to_string(pixels / kMillion) + " million pixels; at most " +
            std::to_string(kMaxAllFramesPixels / kMillion) + " million)";
    return false;
}
