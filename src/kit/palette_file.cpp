/*
 * Turns palette file bytes into colour entries and back, and puts an edited palette on a picture.
 * ReadPalette picks the reader by the first four bytes. Both readers pass the declared count
 * through CheckCount and write to the caller's palette only after the last check that can refuse.
 * LoadPaletteFile puts a size-limited read in front of this, and SavePaletteFile writes the bytes
 * that EncodeRiffPalette builds.
 */
#include "kit/palette_file.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <optional>
#include <string_view>

#include "kit/kit_file.h"
#include "kit/picture.h"

namespace {

// A 256-colour JASC file is about 3 KB; anything much larger is not a palette.
constexpr size_t kMaxPaletteFileBytes = 1 << 20;
constexpr size_t kSignatureBytes = 4;
constexpr size_t kRiffFormTypeOffset = 8;
constexpr size_t kRiffVersionOffset = 20;  // where the usual layout's palette starts
constexpr size_t kRiffEntriesOffset = 24;
constexpr size_t kRiffHeaderBytes = 20;  // up to the palette version
constexpr uint16_t kRiffPaletteVersion = 0x0300;

constexpr const char* kEndsBeforeCountText = "The palette file is damaged: it ends before its colour count.";
constexpr const char* kCountNotNumberText = "The palette file is damaged: its colour count is not a number.";
constexpr const char* kNegativeCountText = "The palette file is damaged: its colour count is below zero.";
constexpr const char* kTooFewColoursText = "The palette file is damaged: it holds fewer colours than its count says.";
constexpr const char* kBadValueText = "The palette file is damaged: a colour value is not a number from 0 to 255.";
constexpr const char* kTooLargeText = "The file is too large to be a palette.";
constexpr const char* kCannotReadText = "The palette file cannot be read.";

SPaletteReadResult Refused(const char* why) { return SPaletteReadResult{false, false, 0, why}; }

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The result is a view into the same characters, not a copy. A text of blanks only comes back
// empty, which ReadJasc takes as a missing count.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// A decimal number of digits only; values above limit come back as limit + 1.
std::optional<long> ParseDecimal(std::string_view text, long limit) {
    if (text.empty()) return std::nullopt;
    long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        // Clamping at each digit keeps a long number from overflowing: with limit 255, "9999" goes
        // 9, 99, 256, 256. The loop still runs to the end, so a letter after the clamp is refused
        // too.
        value = std::min(value * 10 + (c - '0'), limit + 1);
    }
    return value;
}

// The rest of the text from position, split at the next line feed; false when there is none.
bool SkipLine(std::string_view& text) {
    const size_t end = text.find('\n');
    if (end == std::string_view::npos) return false;
    text.remove_prefix(end + 1);
    return true;
}

// Cuts the next word off the front of text. Line feeds count as blanks, so colour values may be
// spread over lines in any way; an empty result means the text has run out.
std::string_view NextToken(std::string_view& text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    size_t length = 0;
    while (length < text.size() && !IsBlank(text[length])) ++length;
    const std::string_view token = text.substr(0, length);
    text.remove_prefix(length);
    return token;
}

// The colour count rule both formats share: too many is refused, a different count reads the smaller.
struct SCountCheck {
    const char* error = nullptr;
    size_t to_read = 0;
    bool mismatch = false;
};

SCountCheck CheckCount(long count, size_t paletteSize) {
    if (count > kMaxPaletteColours) return {kTooManyColoursText};
    const auto n = static_cast<size_t>(count);
    // A file of 16 colours for a palette of 256 gives to_read 16 and a mismatch, which is a
    // warning and not an error.
    return {nullptr, std::min(n, paletteSize), n != paletteSize};
}

SPaletteReadResult ReadJasc(std::string_view text, std::vector<RGBQUAD>& palette) {
    // The rest of the signature line and the version line are not examined.
    if (!SkipLine(text) || !SkipLine(text)) return Refused(kEndsBeforeCountText);
    const size_t countEnd = text.find('\n');
    // Without a line feed countEnd is npos, and substr then takes the whole rest as the count
    // line.
    const std::string_view countLine = Trimmed(text.substr(0, countEnd));
    if (countLine.empty()) return Refused(kEndsBeforeCountText);
    const std::optional<long> count = ParseDecimal(countLine, kMaxPaletteColours);
    // Only the message depends on this: "-5" fails as a decimal but its digits parse alone. A lone
    // minus has no digits and gets the not-a-number text.
    if (!count && countLine.front() == '-' && ParseDecimal(countLine.substr(1), kMaxPaletteColours))
        return Refused(kNegativeCountText);
    if (!count) return Refused(kCountNotNumberText);
    const SCountCheck check = CheckCount(*count, palette.size());
    if (check.error) return Refused(check.error);
    // When nothing follows the count line the text becomes empty, so a count above 0 ends below as
    // too few colours.
    text.remove_prefix(countEnd == std::string_view::npos ? text.size() : countEnd + 1);

    // Every colour the file declares must be there and valid before any entry changes.
    std::vector<RGBQUAD> read(static_cast<size_t>(*count));
    for (RGBQUAD& entry : read) {
        uint8_t components[3];
        for (uint8_t& component : components) {
            const std::string_view token = NextToken(text);
            if (token.empty()) return Refused(kTooFewColoursText);
            const std::optional<long> value = ParseDecimal(token, 255);
            // ParseDecimal reports a large number as 256 and not as a failure, so both tests are
            // needed before the cast to a byte.
            if (!value || *value > 255) return Refused(kBadValueText);
            component = static_cast<uint8_t>(*value);
        }
        // The text gives red, green, blue, while RGBQUAD starts with blue, hence the reversed
        // order.
        entry = RGBQUAD{components[2], components[1], components[0], 0};
    }
    // Copied field by field, because assigning whole entries would put the 0 in rgbReserved over
    // the palette's alpha.
    for (size_t i = 0; i < check.to_read; ++i) {
        palette[i].rgbRed = read[i].rgbRed;
        palette[i].rgbGreen = read[i].rgbGreen;
        palette[i].rgbBlue = read[i].rgbBlue;
    }
    return SPaletteReadResult{true, check.mismatch, static_cast<size_t>(*count), {}};
}

// Where the "data" chunk's palette starts (its version word): other chunks may come first, each
// padded to an even length. Files without a "data" chunk are read at the usual place.
size_t RiffPaletteOffset(std::span<const uint8_t> bytes) {
    constexpr size_t kChunkHeaderBytes = 8;
    // The first chunk header follows the form type, at byte 12.
    size_t at = kRiffFormTypeOffset + kSignatureBytes;
    while (at + kChunkHeaderBytes <= bytes.size()) {
        const uint8_t* header = bytes.data() + at;
        if (std::memcmp(header, "data", 4) == 0) return at + kChunkHeaderBytes;
        // The length is little-endian. The top byte is widened first, since shifting it by 24 as
        // an int could reach the sign bit.
        const size_t length = header[4] | header[5] << 8 | header[6] << 16 | size_t{header[7]} << 24;
        // A chunk longer than the whole file cannot be stepped over, so the search ends and the
        // usual place is used.
        if (length > bytes.size()) break;
        // A chunk of 5 bytes at 12 puts the next header at 12 + 8 + 5 + 1 = 26.
        at += kChunkHeaderBytes + length + (length & 1);
    }
    return kRiffVersionOffset;
}

SPaletteReadResult ReadRiff(std::span<const uint8_t> bytes, std::vector<RGBQUAD>& palette) {
    // This many bytes cover the form type compared next and the usual place of the version and
    // count.
    if (bytes.size() < kRiffEntriesOffset) return Refused(kEndsBeforeCountText);
    // A RIFF file of another form (a sound, a video) is not a palette.
    if (std::memcmp(bytes.data() + kRiffFormTypeOffset, "PAL ", 4) != 0) return Refused(kNotAPaletteText);
    // The version word is skipped without being examined.
    const size_t countAt = RiffPaletteOffset(bytes) + 2;
    // Checked again because a "data" header may be the last thing in the file, which leaves no
    // room for a count after it.
    if (bytes.size() < countAt + 2) return Refused(kEndsBeforeCountText);
    const size_t entriesAt = countAt + 2;
    // Two bytes, low one first, give 0 to 65535: 00 01 is 256, the largest count that CheckCount
    // accepts.
    const long count = bytes[countAt] | (bytes[countAt + 1] << 8);
    const SCountCheck check = CheckCount(count, palette.size());
    if (check.error) return Refused(check.error);
    if (bytes.size() < entriesAt + 4 * static_cast<size_t>(count)) return Refused(kTooFewColoursText);
    for (size_t i = 0; i < check.to_read; ++i) {
        const uint8_t* entry = bytes.data() + entriesAt + 4 * i;
        // An entry in the file is red, green, blue, flags; the braces fill RGBQUAD as blue, green,
        // red, reserved.
        palette[i] = RGBQUAD{entry[2], entry[1], entry[0], entry[3]};
    }
    return SPaletteReadResult{true, check.mismatch, static_cast<size_t>(count), {}};
}

// Appends the lowest byte first: 84 in 4 bytes becomes 54 00 00 00 in hexadecimal.
void PutLittleEndian(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace

SPaletteReadResult ReadPalette(std::span<const uint8_t> bytes, std::vector<RGBQUAD>& palette) {
    // The comparisons below read four bytes, so a shorter or empty file has to be refused before
    // them.
    if (bytes.size() < kSignatureBytes) return Refused(kNotAPaletteText);
    if (std::memcmp(bytes.data(), "JASC", kSignatureBytes) == 0) {
        const auto* text = reinterpret_cast<const char*>(bytes.data()) + kSignatureBytes;
        return ReadJasc(std::string_view(text, bytes.size() - kSignatureBytes), palette);
    }
    if (std::memcmp(bytes.data(), "RIFF", kSignatureBytes) == 0) return ReadRiff(bytes, palette);
    return Refused(kNotAPaletteText);
}

std::string CountMismatchText(size_t fileColours, size_t pictureColours) {
    return "The palette file holds " + std::to_string(fileColours) + " colours and the picture " +
           std::to_string(pictureColours) + ": the first " + std::to_string(std::min(fileColours, pictureColours)) +
           " were read.";
}

SPaletteReadResult LoadPaletteFile(const std::string& path, std::vector<RGBQUAD>& palette) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return Refused(kCannotReadText);
    // One byte above the limit is asked for, so an oversized file shows itself by filling the
    // buffer, and no more than that is held in memory.
    std::vector<uint8_t> bytes(kMaxPaletteFileBytes + 1);
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A file shorter than the buffer sets the end and fail flags in the normal case, so only bad()
    // marks a read error here. The real length comes from gcount.
    if (file.bad()) return Refused(kCannotReadText);
    bytes.resize(static_cast<size_t>(file.gcount()));
    if (bytes.size() > kMaxPaletteFileBytes) return Refused(kTooLargeText);
    return ReadPalette(bytes, palette);
}

std::vector<uint8_t> EncodeRiffPalette(std::span<const RGBQUAD> palette) {
    const auto n = static_cast<uint32_t>(palette.size());
    std::vector<uint8_t> out;
    out.reserve(28 + 4 * n);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // The RIFF length leaves out the first 8 bytes: 16 entries make a file of 92 bytes and a
    // length of 84.
    PutLittleEndian(out, 4 * n + kRiffHeaderBytes, 4);
    out.insert(out.end(), {'P', 'A', 'L', ' ', 'd', 'a', 't', 'a'});
    // The chunk holds version and count (4 bytes), the entries, and the 4 zero bytes added at the
    // end: 72 for 16 entries.
    PutLittleEndian(out, 4 * n + 8, 4);
    PutLittleEndian(out, kRiffPaletteVersion, 2);
    // The count field has only 16 bits, so the palette must stay below 65536 entries.
    PutLittleEndian(out, n, 2);
    for (const RGBQUAD& entry : palette)
        out.insert(out.end(), {entry.rgbRed, entry.rgbGreen, entry.rgbBlue, entry.rgbReserved});
    // Both lengths above include these bytes, so they cannot be dropped alone.
    PutLittleEndian(out, 0, 4);
    return out;
}

bool SavePaletteFile(const std::string& path, std::span<const RGBQUAD> palette, std::string& error) {
    const std::vector<uint8_t> bytes = EncodeRiffPalette(palette);
    const bool written = WriteFileAtomically(
        path, [&bytes](CKitFile& file) { return file.WriteAll(bytes.data(), bytes.size()); }, error);
    // A caller that gets false thus has a text to show even if the writer left none.
    if (!written && error.empty()) error = "The palette file could not be written.";
    return written;
}

// Tests a raw number before it is cast to PaletteLoadMode. It checks a range, so the modes must
// stay consecutive, with these two as first and last.
bool IsPaletteLoadMode(int mode) {
    return mode >= static_cast<int>(PaletteLoadMode::MaintainIndexes) &&
           mode <= static_cast<int>(PaletteLoadMode::ErrorDiffusion);
}

bool ApplyPaletteToPicture(CPicture& picture, std::span<const RGBQUAD> palette, PaletteLoadMode mode) {
    const auto count = static_cast<uint32_t>(std::min<size_t>(palette.size(), picture.GetNumColors()));
    // Nothing can be applied when either side has no entries.
    if (count == 0) return false;
    if (mode == PaletteLoadMode::MaintainIndexes) {
        // With fewer entries than the picture has, its remaining ones keep their old colours.
        picture.SetPalette(palette.data(), count);
        return true;
    }
    // The depth is noted before the picture goes to 24 bits, since it has to come back to it. The
    // detour turns indexes into colours, which can then be matched to the new palette.
    const uint32_t bits = picture.GetBpp();
    return picture.IncreaseBpp(24) &&
           picture.DecreaseBpp(bits, mode == PaletteLoadMode::ErrorDiffusion, palette.data(), count);
}
