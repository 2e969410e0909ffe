// Icon files (cursors too): a directory of images, each a bitmap with an AND mask or a PNG file.
// Every image is a frame; the picture's frame chooses which one is read.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "kit/codecs/byte_io.h"
#include "kit/codecs/codec.h"
#include "kit/codecs/dib.h"
#include "kit/picture.h"

namespace {

constexpr uint32_t kDirectoryHeaderSize = 6;
constexpr uint32_t kEntrySize = 16;
constexpr uint16_t kIconType = 1;
constexpr uint16_t kCursorType = 2;
constexpr uint32_t kLargestSide = 256;  // stored as 0 in the directory
constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// The PNG codec reads an embedded image from a copy of its bytes.
std::vector<uint8_t> ImageBytes(CByteReader& reader, int64_t offset, uint32_t size) {
    // Positive only because ReadEntry has refused offsets at or past the end of the file.
    const int64_t available = reader.Size() - offset;
    // A size of 0, or one that reaches the end of the file or beyond, takes the rest of the file:
    // offset 900 and size 500 in a 1000-byte file give 100 bytes.
    const auto length = static_cast<size_t>(size > 0 && size < available ? size : available);
    std::vector<uint8_t> bytes(length);
    reader.Seek(offset);
    reader.Bytes(bytes.data(), bytes.size());
    return bytes;
}

bool ReadPngImage(CByteReader& reader, int64_t offset, uint32_t size, CPicture& picture) {
    CMemoryFile image(ImageBytes(reader, offset, size));
    const long frame = picture.GetFrame();
    // The frame number counts images in the icon directory and means nothing to the embedded PNG
    // file, so the PNG codec works with frame 0. The caller's number is put back whether or not
    // decoding succeeds.
    picture.SetFrame(0);
    const bool ok = PngCodec().Decode(image, picture);
    picture.SetFrame(frame);
    return ok;
}

class CIcoCodec final : public CCodec {
public:
    int Format() const override { return FORMAT_ICO; }
    const char* Name() const override { return "ICO"; }
    const char* FilterName() const override { return "ICO files"; }
    const char* Patterns() const override { return "*.ico"; }
    const char* MimeTypes() const override { return "image/x-icon;image/vnd.microsoft.icon;"; }

    bool Recognise(const uint8_t* head, size_t size) const override {
        // A zero word and a small type number are a weak signature, so the first entry must also
        // make sense: it needs a size, and an offset past the whole directory. With 3 images that
        // is at least 6 + 3 * 16 = 54.
        if (size < kDirectoryHeaderSize + kEntrySize || GetLe16(head) != 0) return false;
        const uint16_t type = GetLe16(head + 2);
        const uint16_t count = GetLe16(head + 4);
        const uint8_t* entry = head + kDirectoryHeaderSize;
        return (type == kIconType || type == kCursorType) && count > 0 && GetLe32(entry + 8) > 0 &&
               GetLe32(entry + 12) >= kDirectoryHeaderSize + kEntrySize * count;
    }

    bool Decode(CKitFile& file, CPicture& picture) const override {
        CByteReader reader(file);
        SIconEntry entry;
        if (!ReadEntry(reader, picture.GetFrame(), entry, picture)) return false;
        bool ok;
        if (entry.png) {
            ok = ReadPngImage(reader, entry.offset, entry.size, picture);
        } else {
            // ReadEntry has moved the reader past the bytes it compared with the PNG signature, so
            // the bitmap's start must be sought again.
            reader.Seek(entry.offset);
            ok = ReadDib(reader, -1, DibKind::kIcon, picture);
        }
        // The count is that of the icon directory, set after decoding because the image decoder
        // works on the same picture.
        if (ok) picture.SetNumFrames(entry.count);
        return ok;
    }

    // Bitmap images take their alpha from their pixels and mask, which only decoding reads.
    KHeaderFacts ReadHeaderFacts(CKitFile& file, SPictureFacts& facts, std::string& error) const override {
        return RunFactsStep(error, [&](CPicture& picture) {
            CByteReader reader(file);
            SIconEntry entry;
            // The facts describe the first image, whichever frame a later decode chooses.
            if (!ReadEntry(reader, 0, entry, picture)) return KHeaderFacts::kFailed;
            if (!entry.png) return KHeaderFacts::kDecodeNeeded;
            CMemoryFile image(ImageBytes(reader, entry.offset, entry.size));
            std::string pngError;
            const KHeaderFacts result = PngCodec().ReadHeaderFacts(image, facts, pngError);
            // The PNG codec reports into its own string; passing it to picture makes this failure
            // travel the same way as those of ReadEntry.
            if (result == KHeaderFacts::kFailed) Fail(picture, pngError);
            // Replaces any count taken from the embedded PNG file with that of the directory.
            facts.frames = entry.count;
            return result;
        });
    }

    bool CanEncode() const override { return true; }

    bool Encode(CKitFile& file, CPicture& picture) const override {
        // Must come before the sides are written below, where each has a single byte.
        if (!CheckSides(picture, kLargestSide, "An icon")) return false;
        const uint32_t width = picture.GetWidth();
        const uint32_t height = picture.GetHeight();
        // Planned ahead because the directory entry, with the bitmap's total size, is written
        // before the bitmap itself.
        const SDibLayout layout = PlanDib(picture, DibKind::kIcon);
        CByteWriter writer(file);
        writer.Le16(0);
        writer.Le16(kIconType);
        writer.Le16(1);
        // A side of 256 wraps to 0, the value the directory uses for it; 48 stays 48.
        writer.Byte(static_cast<uint8_t>(width % kLargestSide));
        writer.Byte(static_cast<uint8_t>(height % kLargestSide));
        // A 4-bit image gives 16 colours. From 8 bits on the field is 0, as 256 does not fit in a
        // byte.
        writer.Byte(static_cast<uint8_t>(layout.bpp < 8 ? 1u << layout.bpp : 0));  // colour count
        writer.Byte(0);
        writer.Le16(1);  // planes
        writer.Le16(layout.bpp);
        writer.Le32(layout.TotalSize());
        // With a single entry the image follows the directory at once, at 6 + 16 = 22.
        writer.Le32(kDirectoryHeaderSize + kEntrySize);
        WriteDib(writer, picture, layout, DibKind::kIcon);
        return writer.Finish() || Fail(picture, kWriteFailedText);
    }

private:
    // What ReadEntry hands to decoding and fact reading. The offset is 64 bits wide so that any
    // unsigned 32-bit value compares correctly with the signed file size.
    struct SIconEntry {
        uint16_t count = 0;  // images in the file
        uint32_t size = 0;
        int64_t offset = 0;
        bool png = false;
    };

    // The directory entry of image frame; false with the reason in picture.
    static bool ReadEntry(CByteReader& reader, long frame, SIconEntry& image, CPicture& picture) {
        uint8_t header[kDirectoryHeaderSize];
        reader.Bytes(header, sizeof header);
        const uint16_t type = GetLe16(header + 2);
        if (reader.IsShort() || GetLe16(header) != 0 || (type != kIconType && type != kCursorType))
            return Fail(picture, "Not an icon file");
        image.count = GetLe16(header + 4);
        if (image.count == 0) return Fail(picture, "The icon file holds no images");
        if (kDirectoryHeaderSize + int64_t{kEntrySize} * image.count > reader.Size())
            return Fail(picture, "The icon directory is truncated");
        // Frames count from 0 but the message counts from 1: frame 5 of 3 images is reported as
        // image 6.
        if (frame < 0 || frame >= image.count)
            return Fail(picture, "The icon file holds " + std::to_string(image.count) + " images; there is no image " +
                                     std::to_string(frame + 1));

        uint8_t entry[kEntrySize];
        reader.Seek(kDirectoryHeaderSize + int64_t{kEntrySize} * frame);
        reader.Bytes(entry, sizeof entry);
        image.size = GetLe32(entry + 8);
        image.offset = GetLe32(entry + 12);
        // Only the start is checked here; ImageBytes limits the length of an embedded PNG file.
        if (image.offset >= reader.Size()) return Fail(picture, "The icon image lies outside the file");
        uint8_t signature[sizeof kPngSignature];
        reader.Seek(image.offset);
        reader.Bytes(signature, sizeof signature);
        // The kind of image is told from its own first bytes, since no directory field read here
        // gives it.
        image.png = std::memcmp(signature, kPngSignature, sizeof kPngSignature) == 0;
        return true;
    }
};

}  // namespace

const CCodec& IcoCodec() {
    static const CIcoCodec codec;
    return codec;
}
