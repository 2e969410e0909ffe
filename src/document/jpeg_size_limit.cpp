/*
 * Finds a JPEG quality whose encoded size stays within a limit, then writes that file.
 * SearchJpegQuality only chooses qualities; the callback from SaveJpegWithinLimit encodes into a
 * buffer that each attempt overwrites. The last attempt is therefore what gets written, and the
 * search must end on the quality it settles for.
 */
#include "document/jpeg_size_limit.h"

#include "kit/codecs/picture_files.h"
#include "kit/kit_file.h"
#include "kit/picture.h"

namespace {

constexpr int kFirstQuality = 100;
constexpr int kCoarseStep = 20;
constexpr int kLowestCoarseQuality = 10;
constexpr int kFinestGap = 2;

}  // namespace

CJpegFit SearchJpegQuality(int64_t limit, const std::function<std::optional<int64_t>(int)>& attempt) {
    int quality = kFirstQuality;
    int high = kFirstQuality;
    std::optional<int64_t> size;
    for (;;) {
        size = attempt(quality);
        if (!size) return CJpegFit::AttemptFailed;
        if (*size <= limit) break;
        // high follows the lowest quality found too large. If 100 and 80 fail and 60 fits, high is
        // 80 and low starts at 60.
        if (quality < kFirstQuality) high -= kCoarseStep;
        quality -= kCoarseStep;
        if (quality < kLowestCoarseQuality) break;
    }
    if (quality < kLowestCoarseQuality) return CJpegFit::NothingFits;

    int low = quality;
    int lastQuality = quality;
    int64_t lastSize = *size;
    // From 60 and 80 the middles might run 70 (fits), 75 (too large), 72 (too large), stopping at
    // low 70 and high 72.
    while (high - low > kFinestGap) {
        const int middle = (low + high) / 2;
        size = attempt(middle);
        if (!size) return CJpegFit::AttemptFailed;
        lastQuality = middle;
        lastSize = *size;
        if (lastSize > limit) high = middle;
        else if (lastSize == limit) return CJpegFit::Fits;
        else low = middle;
    }
    if (lastSize <= limit) return CJpegFit::Fits;
    // One step down from the last, too large, attempt. When that step is not yet known to fit and
    // does not, the highest quality that fitted is written again, so that the file meets the limit.
    const int stepDown = lastQuality - 1;
    // Needed even when stepDown equals low and is known to fit, because the last attempt was a
    // larger one. In the example above 71 is tried, and 70 again if 71 is too large.
    size = attempt(stepDown);
    if (!size) return CJpegFit::AttemptFailed;
    if (stepDown > low && *size > limit) return attempt(low) ? CJpegFit::Fits : CJpegFit::AttemptFailed;
    return CJpegFit::Fits;
}

std::string JpegOversizeText(int32_t limitBytes, const SJpegAttempt& smallest) {
    std::string bytes = std::to_string(smallest.size);
    // Commas go in from the right: "10734" has 5 digits, so one lands at 2, giving "10,734". The
    // position is signed so that it can drop below 0 and end the loop.
    for (auto at = static_cast<std::ptrdiff_t>(bytes.size()) - 3; at > 0; at -= 3)
        bytes.insert(static_cast<size_t>(at), ",");
    return "No JPEG quality keeps the file within " + std::to_string(limitBytes / 1024) +
           " KB: the smallest, at quality " + std::to_string(smallest.quality) + ", takes " + bytes + " bytes.";
}

bool SaveJpegWithinLimit(CPicture& picture, const std::string& path, int32_t limitBytes,
                         const JpegOversizeAnswer& writeOversize, std::vector<SJpegAttempt>* attempts) {
    // Each quality is tried in memory; only the last one tried is written.
    std::vector<uint8_t> encoded;
    SJpegAttempt last{};
    const CJpegFit fit = SearchJpegQuality(limitBytes, [&](int quality) -> std::optional<int64_t> {
        picture.SetJpegQuality(static_cast<uint8_t>(quality));
        encoded.clear();
        if (!EncodePicture(picture, encoded, FORMAT_JPG)) return std::nullopt;
        last = {quality, static_cast<int64_t>(encoded.size())};
        if (attempts) attempts->push_back(last);
        return last.size;
    });
    if (fit == CJpegFit::AttemptFailed) return false;
    // A missing writeOversize counts as a refusal.
    if (fit == CJpegFit::NothingFits && !(writeOversize && writeOversize(last))) {
        picture.SetLastError(JpegOversizeText(limitBytes, last));
        return false;
    }
    std::string error;
    if (WriteFileAtomically(
            path, [&encoded](CKitFile& file) { return file.WriteAll(encoded.data(), encoded.size()); }, error))
        return true;
    picture.SetLastError(error.empty() ? "Cannot write " + path : error);
    return false;
}
