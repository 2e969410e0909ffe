#include "kit/colour_profile.h"

#include <bit>
#include <utility>

#include <lcms2.h>

#include "kit/parallel.h"

namespace {

constexpr const char kLanguage[] = "en";
constexpr const char kCountry[] = "US";
// Below this many pixels a conversion is not worth spreading over threads.
constexpr size_t kParallelPixels = 1u << 16;

class CProfileHandle {
public:
    // Empty bytes give sRGB.
    explicit CProfileHandle(const std::vector<uint8_t>& icc)
        : m_profile(icc.empty() ? cmsCreate_sRGBProfile()
                                : cmsOpenProfileFromMem(icc.data(), static_cast<cmsUInt32Number>(icc.size()))) {}
    ~CProfileHandle() {
        if (m_profile) cmsCloseProfile(m_profile);
    }
    CProfileHandle(const CProfileHandle&) = delete;
    CProfileHandle& operator=(const CProfileHandle&) = delete;
    cmsHPROFILE Get() const { return m_profile; }
    bool IsRgb() const { return m_profile && cmsGetColorSpace(m_profile) == cmsSigRgbData; }

private:
    cmsHPROFILE m_profile;
};

}  // namespace

std::string IccProfileDescription(const std::vector<uint8_t>& icc) {
    if (icc.empty()) return {};
    const CProfileHandle profile(icc);
    if (!profile.Get()) return {};
    const cmsUInt32Number size =
        cmsGetProfileInfoASCII(profile.Get(), cmsInfoDescription, kLanguage, kCountry, nullptr, 0);
    if (size == 0) return {};
    std::string text(size, '\0');
    cmsGetProfileInfoASCII(profile.Get(), cmsInfoDescription, kLanguage, kCountry, text.data(), size);
    text.resize(text.find('\0'));
    return text;
}

CColourTransform::CColourTransform(const std::vector<uint8_t>& source, const std::vector<uint8_t>& display) {
    const CProfileHandle from(source), to(display);
    if (!from.IsRgb() || !to.IsRgb()) return;
    // Colours are converted as they stand and alpha is carried over: the view converts frames it
    // has already composed over an opaque background. Without the one-colour cache, bands of rows
    // can share the transform.
    m_transform = cmsCreateTransform(from.Get(), TYPE_BGRA_8, to.Get(), TYPE_BGRA_8, INTENT_PERCEPTUAL,
                                     cmsFLAGS_COPY_ALPHA | cmsFLAGS_NOCACHE);
}

CColourTransform::~CColourTransform() {
    if (m_transform) cmsDeleteTransform(m_transform);
}

CColourTransform::CColourTransform(CColourTransform&& other) noexcept
    : m_transform(std::exchange(other.m_transform, nullptr)) {}

CColourTransform& CColourTransform::operator=(CColourTransform&& other) noexcept {
    if (this != &other) {
        if (m_transform) cmsDeleteTransform(m_transform);
        m_transform = std::exchange(other.m_transform, nullptr);
    }
    return *this;
}

void CColourTransform::Apply(uint32_t* pixels, size_t width, size_t height, size_t stride) const {
    if (!m_transform || !pixels || width == 0 || height == 0) return;
    const auto convert = [&](uint32_t rowBegin, uint32_t rowEnd) {
        uint32_t* first = pixels + rowBegin * stride;
        const cmsUInt32Number bytesPerLine = static_cast<cmsUInt32Number>(stride * sizeof(uint32_t));
        cmsDoTransformLineStride(m_transform, first, first, static_cast<cmsUInt32Number>(width), rowEnd - rowBegin,
                                 bytesPerLine, bytesPerLine, 0, 0);
    };
    // The buffer is native 32-bit words, which are blue, green, red, alpha bytes on little-endian machines.
    static_assert(std::endian::native == std::endian::little, "pixel words are read as BGRA bytes");
    if (width * height < kParallelPixels) convert(0, static_cast<uint32_t>(height));
    else ParallelRows(static_cast<uint32_t>(height), convert);
}
