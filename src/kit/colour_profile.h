#pragma once
// ICC colour profiles: their names, and the conversion of drawn pixels from a picture's profile to
// the display's. Pixels stay in the picture's own space; only what is shown is converted.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The profile's description ("Display P3"); empty when there is none or it cannot be read.
std::string IccProfileDescription(const std::vector<uint8_t>& icc);

class CColourTransform {
public:
    CColourTransform() = default;
    // From the source profile to the display's (empty: sRGB). Invalid when a profile cannot be read
    // or is not an RGB one.
    CColourTransform(const std::vector<uint8_t>& source, const std::vector<uint8_t>& display);
    ~CColourTransform();
    CColourTransform(CColourTransform&& other) noexcept;
    CColourTransform& operator=(CColourTransform&& other) noexcept;
    CColourTransform(const CColourTransform&) = delete;
    CColourTransform& operator=(const CColourTransform&) = delete;

    bool IsValid() const { return m_transform != nullptr; }
    // Converts rows of 0xAARRGGBB pixels in place, alpha unchanged; stride counts pixels. The colours
    // are taken as they stand, which is right for opaque pixels (what a composed frame holds).
    void Apply(uint32_t* pixels, size_t width, size_t height, size_t stride) const;

private:
    void* m_transform = nullptr;
};
