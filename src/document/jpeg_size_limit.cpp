#include "document/jpeg_size_limit.h"

#include "kit/kit_file.h"
#include "kit/picture.h"

namespace {

constexpr int kFirstQuality = 100;
constexpr int kCoarseStep = 20;
constexpr int kLowestCoarseQuality = 10;
constexpr int kFinestGap = 2;

}  // namespace

bool SearchJpegQuality(int64_t limit, const std::function<std::optional<int64_t>(int)>& attempt) {
    int quality = kFirstQuality;
    int high = kFirstQuality;
    std::optional<int64_t> size;
    for (;;) {
        size = attempt(quality);
        if (!size) return false;
        if (*size <= limit) break;
        if (quality < kFirstQuality) high -= kCoarseStep;
        quality -= kCoarseStep;
        if (quality < kLowestCoarseQuality) break;
    }
    // Nothing fitted: the file written at the lowest coarse quality stays.
    if (quality <= kLowestCoarseQuality) return true;

    int low = quality;
    int lastQuality = quality;
    int64_t lastSize = *size;
    while (high - low > kFinestGap) {
        const int middle = (low + high) / 2;
        size = attempt(middle);
        if (!size) return false;
        lastQuality = middle;
        lastSize = *size;
        if (lastSize > limit) high = middle;
        else if (lastSize == limit) return true;
        else low = middle;
    }
    if (lastSize <= limit) return true;
    // One step down from the last, too large, attempt. When that step is not yet known to fit and
    // does not, the highest quality that fitted is written again, so that the file meets the limit.
    const int stepDown = lastQuality - 1;
    size = attempt(stepDown);
    if (!size) return false;
    if (stepDown > low && *size > limit) return attempt(low).has_value();
    return true;
}

bool SaveJpegWithinLimit(CPicture& picture, const std::string& path, int32_t limitBytes,
                         std::vector<SJpegAttempt>* attempts) {
    // Each quality is tried in memory; only the last one tried is written.
    std::vector<uint8_t> encoded;
    const bool found = SearchJpegQuality(limitBytes, [&](int quality) -> std::optional<int64_t> {
        picture.SetJpegQuality(static_cast<uint8_t>(quality));
        encoded.clear();
        if (!picture.Encode(encoded, FORMAT_JPG)) return std::nullopt;
        const auto size = static_cast<int64_t>(encoded.size());
        if (attempts) attempts->push_back({quality, size});
        return size;
    });
    if (!found) return false;
    std::string error;
    if (WriteFileAtomically(
            path, [&encoded](CKitFile& file) { return file.WriteAll(encoded.data(), encoded.size()); }, error))
        return true;
    picture.SetLastError(error.empty() ? "Cannot write " + path : error);
    return false;
}
