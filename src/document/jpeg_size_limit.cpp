#include "document/jpeg_size_limit.h"

#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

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
                         std::vector<CJpegAttempt>* attempts) {
    namespace fs = std::filesystem;
    const fs::path target(path);
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::string scratch = (folder / ("." + target.filename().string() + ".size-XXXXXX")).string();
    const int fd = mkstemp(scratch.data());
    if (fd < 0) {
        picture.SetLastError("Cannot write " + path + ": " + std::strerror(errno));
        return false;
    }
    close(fd);

    std::error_code ec;
    const bool ok = SearchJpegQuality(limitBytes, [&](int quality) -> std::optional<int64_t> {
        picture.SetJpegQuality(static_cast<uint8_t>(quality));
        if (!picture.Save(scratch, FORMAT_JPG)) return std::nullopt;
        const auto size = fs::file_size(scratch, ec);
        if (ec) {
            picture.SetLastError("Cannot measure " + path + ": " + ec.message());
            return std::nullopt;
        }
        if (attempts) attempts->push_back({quality, static_cast<int64_t>(size)});
        return static_cast<int64_t>(size);
    });
    if (ok) {
        TakePermissions(scratch, path);
        fs::rename(scratch, target, ec);
        if (!ec) return true;
        picture.SetLastError("Cannot write " + path + ": " + ec.message());
    }
    fs::remove(scratch, ec);
    return false;
}
