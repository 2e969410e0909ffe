#pragma once
// Saving a JPEG file no larger than a limit: the file is written at falling qualities, each attempt
// measured on disk, until one fits.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class CPicture;

struct SJpegAttempt {
    int quality;
    int64_t size;
};

enum class CJpegFit {
    Fits,
    // Even the lowest quality tried (20) is too large; its attempt was the last.
    NothingFits,
    AttemptFailed,
};

// The quality search. attempt(q) writes the file at quality q and gives its size, or nothing when the
// write failed (which ends the search). The qualities tried: 100, 80, 60, 40, 20 until one fits, then
// halving between the last two, then one step down when the last attempt is still too large, and the
// best fitting quality again should that step not fit.
CJpegFit SearchJpegQuality(int64_t limit, const std::function<std::optional<int64_t>(int)>& attempt);

// Asked when no quality fits, with the smallest file tried: true writes it all the same.
using JpegOversizeAnswer = std::function<bool(const SJpegAttempt& smallest)>;

// The limit in bytes for a limit in KB (1024 bytes), computed in 32 bits as it always was.
inline int32_t JpegLimitBytes(int kilobytes) { return static_cast<int32_t>(static_cast<uint32_t>(kilobytes) * 1024u); }

// Writes picture as a JPEG file at path within limitBytes. The attempts are made on a scratch file
// beside path, which replaces path only at the end: a failed search leaves the old file as it was.
// The picture keeps the quality of the last attempt; attempts, when given, lists them in order. When no
// quality fits, the smallest file is written only if writeOversize (when given) agrees; otherwise the
// save fails with a text that says so and nothing is written.
bool SaveJpegWithinLimit(CPicture& picture, const std::string& path, int32_t limitBytes,
                         const JpegOversizeAnswer& writeOversize, std::vector<SJpegAttempt>* attempts = nullptr);

// "No JPEG quality keeps the file within 10 KB: the smallest, at quality 20, takes 10,734 bytes."
std::string JpegOversizeText(int32_t limitBytes, const SJpegAttempt& smallest);
