// Reading and writing pictures through the codec table, and as bitmap blocks.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "kit/codecs/codec.h"
#include "kit/codecs/dib.h"
#include "kit/parallel.h"
#include "kit/picture.h"

namespace {

// Turns files, memory and bitmap blocks into pictures and back. Loading from a path or a memory
// block wraps the source in a file object and ends in one Decode, which tries the codec of the
// type hint and then the one recognised from the first bytes. Saving runs the other way, with
// Encode choosing the codec by type alone. Bitmap blocks bypass the codec table and go straight to
// the DIB reader and writer. A failed read leaves the earlier pixels and attributes in place, with
// only the last-error text changed.
constexpr size_t kHeadSize = 64;

// Decodes with one codec into target, emptied first but for the frame and codec option asked for.
bool DecodeWith(const CCodec& codec, CKitFile& file, long frame, uint32_t codecOption, CPicture& target) {
    target.Destroy();
    target.SetFrame(frame);
    target.SetCodecOption(codecOption);
    // Cleared so that a text found after a failed decode is known to come from this codec; only
    // when there is none does the generic "Invalid ... file" text step in.
    target.SetLastError("");
    if (!file.Seek(0, SEEK_SET)) {
        target.SetLastError("Cannot read the file");
        return false;
    }
    if (!codec.Decode(file, target)) {
        if (target.GetLastError()[0] == '\0') target.SetLastError(std::string("Invalid ") + codec.Name() + " file");
        return false;
    }
    // A codec may report success without having set a size, which would otherwise pass as a loaded
    // picture.
    if (!target.IsValid()) {
        target.SetLastError(std::string("Empty ") + codec.Name() + " picture");
        return false;
    }
    target.SetType(codec.Format());
    return true;
}

}  // namespace

// The first codec in table order that recognises the bytes wins, so the order matters where two
// could accept the same head.
int CPicture::DetectFormat(const uint8_t* head, size_t size) {
    for (const CCodec* codec : AllCodecs())
        if (codec->Recognise(head, size)) return codec->Format();
    return FORMAT_UNKNOWN;
}

bool CPicture::Decode(CKitFile& file, int typeHint) {
    uint8_t head[kHeadSize] = {};
    file.Seek(0, SEEK_SET);
    // A file shorter than the head is fine: detection gets the count really read, not the size of
    // the array.
    const size_t headSize = file.Read(head, sizeof head);
    if (headSize == 0) {
        SetLastError("The file is empty");
        return false;
    }
    // The codec fills this picture itself, so that its progress and cancel flags are the ones the
    // caller watches; what it held waits aside and comes back when no codec can read the file.
    const long frame = m_frame;
    // Taken before the swap, which leaves this picture with default settings.
    const uint32_t codecOption = m_codec_option;
    CPicture previous;
    Swap(previous);
    SetProgress(0);
    const CCodec* hinted = FindCodec(typeHint);
    std::string error;
    if (hinted) {
        if (DecodeWith(*hinted, file, frame, codecOption, *this)) return true;
        // Kept in a local because the swap back below exchanges the last-error text as well.
        error = m_last_error;
    }
    const CCodec* detected = FindCodec(DetectFormat(head, headSize));
    // With a PNG hint on a JPEG file, the PNG codec fails first and the JPEG one then gets its
    // turn. A codec that has already failed is not run twice, and a cancelled decode, which also
    // returns false, must not start another.
    if (detected && detected != hinted && !IsCancelled(*this)) {
        if (DecodeWith(*detected, file, frame, codecOption, *this)) return true;
        error = m_last_error;
    }
    // Brings back the old picture with its frame and codec option; whatever a codec left half
    // filled is freed with the local.
    Swap(previous);
    SetLastError(!error.empty() ? error : std::string("Unknown picture format"));
    return false;
}

bool CPicture::Decode(const uint8_t* data, size_t size, int typeHint) {
    if (!data || size == 0) {
        SetLastError("No picture data");
        return false;
    }
    CMemoryFile file(data, size);
    return Decode(file, typeHint);
}

bool CPicture::Load(const std::string& path, int typeHint) {
    // With an error code the folder test does not throw: a missing path just counts as no folder,
    // and the open below reports the reason.
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        SetLastError("Cannot open " + path + ": it is a folder");
        return false;
    }
    CDiskFile file;
    if (!file.Open(path, "rb")) {
        SetLastError("Cannot open " + path + ": " + std::strerror(errno));
        return false;
    }
    return Decode(file, typeHint);
}

bool CPicture::Encode(CKitFile& file, int type) {
    if (!IsValid()) {
        SetLastError("There is no picture to write");
        return false;
    }
    const CCodec* codec = FindCodec(type);
    if (!codec || !codec->CanEncode()) {
        SetLastError(codec ? std::string(codec->Name()) + " files cannot be written" : "Unknown format to write");
        return false;
    }
    SetProgress(0);
    return codec->Encode(file, *this);
}

bool CPicture::Encode(std::vector<uint8_t>& buffer, int type) {
    CMemoryFile file;
    if (!Encode(file, type)) return false;
    // Reached only on success, so a failed encode leaves the caller's buffer as it was.
    buffer = file.TakeData();
    return true;
}

// The reason for a failure goes to the optional error string, not to a picture's last error; on
// success that string is left untouched.
bool CPicture::Encode(CKitFile& file, const std::vector<CPicture*>& pictures, int type, bool localColourTables,
                      std::string* error) {
    std::string text;
    bool ok = false;
    const CCodec* codec = FindCodec(type);
    if (pictures.empty()) text = "There are no pictures to write";
    else if (!codec) text = "Unknown format to write";
    else ok = codec->EncodeFrames(file, pictures, localColourTables, text);
    if (!ok && error) *error = text;
    return ok;
}

bool CPicture::Save(const std::string& path, int type) {
    std::string error;
    if (WriteFileAtomically(
            path, [&](CKitFile& file) { return Encode(file, type); }, error))
        return true;
    // An empty text means Encode failed and has already said why.
    if (!error.empty()) SetLastError(error);
    return false;
}

// Device-independent bitmap blocks, as the clipboard and the quantizer take them.
std::vector<uint8_t> CPicture::CopyToDib() const {
    if (!IsValid()) return {};
    CMemoryFile block;
    CByteWriter writer(block);
    WriteDib(writer, *this, PlanDib(*this, DibKind::kBlock), DibKind::kBlock);
    writer.Finish();
    return block.TakeData();
}

bool CPicture::CreateFromDib(const uint8_t* dib, size_t size) {
    if (!dib || size == 0) {
        SetLastError("Invalid bitmap block");
        return false;
    }
    CMemoryFile block(dib, size);
    CByteReader reader(block);
    CPicture picture;
    if (!ReadDib(reader, -1, DibKind::kBlock, picture)) {
        // Copied across before the local picture, which holds the reason, goes away.
        SetLastError(picture.GetLastError());
        return false;
    }
    picture.m_type = FORMAT_BMP;
    // Every attribute is replaced along with the pixels, except the progress and cancel flags,
    // which Swap leaves alone.
    Swap(picture);
    return true;
}
