/*
 * Decodes pictures and collects their facts by trying codecs on a file's content, and passes
 * encoding to the codec of the format asked for. Reading takes the first bytes, builds a short
 * candidate list from the hint and those bytes, and starts again from offset 0 for each candidate.
 * Decoding works in the caller's picture: the old content is swapped aside first and restored if
 * no candidate succeeds. The path and memory variants wrap their source in a file object and join
 * the same route. Bitmap blocks go directly to the DIB reader and writer, without the codec table.
 */
#include "kit/codecs/picture_files.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "kit/codecs/codec.h"
#include "kit/codecs/dib.h"
#include "kit/colour_profile.h"
#include "kit/frame_source.h"
#include "kit/parallel.h"

namespace {

// Enough for the meta box of a usual HEIF file, which names the coding of its pictures.
constexpr size_t kHeadSize = 4096;

// Decodes with one codec into target, emptied first but for the frame and codec option asked for.
bool DecodeWith(const CCodec& codec, CKitFile& file, long frame, uint32_t codecOption, CPicture& target) {
    // The picture may hold remains of the previous candidate's failed attempt. Frame and option
    // are set after the emptying, so the codec finds them whatever Destroy does to them.
    target.Destroy();
    target.SetFrame(frame);
    target.SetCodecOption(codecOption);
    // Cleared so that the check after Decode can tell a codec that gave its own reason from one
    // that failed silently.
    target.SetLastError("");
    if (!file.Seek(0, SEEK_SET)) {
        target.SetLastError("Cannot read the file");
        return false;
    }
    if (!codec.Decode(file, target)) {
        if (target.GetLastError()[0] == '\0') target.SetLastError(std::string("Invalid ") + codec.Name() + " file");
        return false;
    }
    // A codec that reports success but leaves no picture counts as failed, so that the caller goes
    // on to the next candidate.
    if (!target.IsValid()) {
        target.SetLastError(std::string("Empty ") + codec.Name() + " picture");
        return false;
    }
    target.SetType(codec.Format());
    return true;
}

// The first bytes of a file; empty when it has none.
std::vector<uint8_t> ReadHead(CKitFile& file) {
    std::vector<uint8_t> head(kHeadSize);
    file.Seek(0, SEEK_SET);
    // Shrinks the buffer to what was read: a file of 100 bytes gives a head of 100 bytes, and
    // detection never sees the zero padding behind it.
    head.resize(file.Read(head.data(), head.size()));
    return head;
}

// The codecs to try, in order: the hinted one, then the one the first bytes name.
std::vector<const CCodec*> CandidateCodecs(const std::vector<uint8_t>& head, int typeHint) {
    // Holds at most two codecs and no duplicate. A JPEG hint on PNG content gives JPEG, then PNG;
    // a PNG hint on the same content gives PNG once. The list is empty when neither lookup finds a
    // codec.
    std::vector<const CCodec*> codecs;
    const CCodec* hinted = FindCodec(typeHint);
    if (hinted) codecs.push_back(hinted);
    const CCodec* detected = FindCodec(DetectPictureFormat(head.data(), head.size()));
    if (detected && detected != hinted) codecs.push_back(detected);
    return codecs;
}

constexpr const char* kEmptyFile = "The file is empty";
constexpr const char* kUnknownFormat = "Unknown picture format";

// The facts of one codec's reading of file; false with error when it cannot read it.
bool ReadFactsWith(const CCodec& codec, CKitFile& file, SPictureFacts& facts, std::string& error) {
    CPicture picture;
    // Resets facts to those of a blank picture, so that values a previous candidate wrote before
    // failing do not survive.
    facts = FactsOf(picture);
    if (!file.Seek(0, SEEK_SET)) {
        error = "Cannot read the file";
        return false;
    }
    switch (codec.ReadHeaderFacts(file, facts, error)) {
    case KHeaderFacts::kRead: facts.format = codec.Format(); return true;
    case KHeaderFacts::kFailed:
        if (error.empty()) error = std::string("Invalid ") + codec.Name() + " file";
        return false;
    // The header was not enough, so frame 0 is decoded in full below and its facts replace
    // whatever the header reader had filled in.
    case KHeaderFacts::kDecodeNeeded: break;
    }
    if (!DecodeWith(codec, file, 0, 0, picture)) {
        error = picture.GetLastError();
        return false;
    }
    facts = FactsOf(picture);
    return true;
}

}  // namespace

SPictureFacts FactsOf(const CPicture& picture) {
    SPictureFacts facts;
    facts.format = picture.GetType();
    facts.width = picture.GetWidth();
    facts.height = picture.GetHeight();
    facts.bpp = picture.GetBpp();
    facts.frames = picture.GetNumFrames();
    facts.xdpi = picture.GetXDPI();
    facts.ydpi = picture.GetYDPI();
    facts.transIndex = picture.GetTransIndex();
    facts.alpha = picture.AlphaIsValid();
    SetMetadataFacts(picture.GetMetadata(), facts);
    return facts;
}

void SetMetadataFacts(const SPictureMetadata& metadata, SPictureFacts& facts) {
    facts.profile = IccProfileDescription(metadata.icc);
    facts.exif = !metadata.exif.empty();
    facts.xmp = !metadata.xmp.empty();
}

// The facts are meaningful only when this returns true; a failed candidate may leave partial
// values in them.
bool ReadPictureFacts(CKitFile& file, int typeHint, SPictureFacts& facts, std::string& error) {
    const std::vector<uint8_t> head = ReadHead(file);
    if (head.empty()) {
        error = kEmptyFile;
        return false;
    }
    error.clear();
    for (const CCodec* codec : CandidateCodecs(head, typeHint))
        if (ReadFactsWith(*codec, file, facts, error)) return true;
    if (error.empty()) error = kUnknownFormat;
    return false;
}

// Never decodes pixels, so it can return false for a file that ReadPictureFacts manages to read.
bool ReadHeaderFactsOnly(CKitFile& file, int typeHint, SPictureFacts& facts) {
    const std::vector<uint8_t> head = ReadHead(file);
    for (const CCodec* codec : CandidateCodecs(head, typeHint)) {
        facts = FactsOf(CPicture());
        std::string error;
        if (!file.Seek(0, SEEK_SET)) return false;
        switch (codec->ReadHeaderFacts(file, facts, error)) {
        case KHeaderFacts::kRead: return true;
        case KHeaderFacts::kFailed: continue;
        // Ends the search, unlike a failure: this codec did not reject the file, it only needs the
        // pixels to answer.
        case KHeaderFacts::kDecodeNeeded: return false;
        }
    }
    return false;
}

int DetectPictureFormat(const uint8_t* head, size_t size) {
    // The first codec that recognises the bytes wins, so the order of the table decides between
    // two that would accept the same head.
    for (const CCodec* codec : AllCodecs())
        if (codec->Recognise(head, size)) return codec->Format();
    return FORMAT_UNKNOWN;
}

bool DecodePicture(CPicture& picture, CKitFile& file, int typeHint) {
    const std::vector<uint8_t> head = ReadHead(file);
    if (head.empty()) {
        picture.SetLastError(kEmptyFile);
        return false;
    }
    // The codec fills this picture itself, so that its progress and cancel flags are the ones the
    // caller watches; what it held waits aside and comes back when no codec can read the file.
    const long frame = picture.GetFrame();
    // Frame and option are taken before the swap below, because every attempt needs the caller's
    // values again.
    const uint32_t codecOption = picture.GetCodecOption();
    CPicture previous;
    picture.Swap(previous);
    picture.SetProgress(0);
    std::string error;
    for (const CCodec* codec : CandidateCodecs(head, typeHint)) {
        // A cancel during the hinted codec's attempt stops the fallback to the detected one. The
        // hinted codec itself is always tried.
        if (codec->Format() != typeHint && picture.IsCancelRequested()) break;
        if (DecodeWith(*codec, file, frame, codecOption, picture)) return true;
        error = picture.GetLastError();
    }
    // Brings the old content back and moves the last attempt's remains into the local, which frees
    // them. The error is set afterwards so that it lands in the restored picture.
    picture.Swap(previous);
    picture.SetLastError(!error.empty() ? error : std::string(kUnknownFormat));
    return false;
}

bool DecodePicture(CPicture& picture, const uint8_t* data, size_t size, int typeHint) {
    if (!data || size == 0) {
        picture.SetLastError("No picture data");
        return false;
    }
    CMemoryFile file(data, size);
    return DecodePicture(picture, file, typeHint);
}

bool LoadPicture(CPicture& picture, const std::string& path, int typeHint) {
    CDiskFile file;
    std::string error;
    if (!OpenForReading(path, file, error)) {
        picture.SetLastError(error);
        return false;
    }
    return DecodePicture(picture, file, typeHint);
}

CPicture LoadedPicture(const std::string& path, int typeHint) {
    CPicture picture;
    LoadPicture(picture, path, typeHint);
    return picture;
}

CPicture DecodedPicture(const uint8_t* data, size_t size, int typeHint) {
    CPicture picture;
    DecodePicture(picture, data, size, typeHint);
    return picture;
}

bool EncodePicture(CPicture& picture, CKitFile& file, int type) {
    if (!picture.IsValid()) {
        picture.SetLastError("There is no picture to write");
        return false;
    }
    const CCodec* codec = FindCodec(type);
    // Tells a format without a codec from one whose codec can only read.
    if (!codec || !codec->CanEncode()) {
        picture.SetLastError(codec ? std::string(codec->Name()) + " files cannot be written"
                                   : "Unknown format to write");
        return false;
    }
    picture.SetProgress(0);
    return codec->Encode(file, picture);
}

bool EncodePicture(CPicture& picture, std::vector<uint8_t>& buffer, int type) {
    CMemoryFile file;
    // The buffer is replaced only after a complete encoding; on failure the caller's bytes stay as
    // they were.
    if (!EncodePicture(picture, file, type)) return false;
    buffer = file.TakeData();
    return true;
}

bool EncodePictures(CKitFile& file, const std::vector<CPicture*>& pictures, int type, bool localColourTables,
                    std::string* error) {
    CFrameList frames(pictures);
    return EncodePictures(file, frames, type, localColourTables, error);
}

bool EncodePictures(CKitFile& file, CFrameSource& frames, int type, bool localColourTables, std::string* error) {
    std::string text;
    bool ok = false;
    const CCodec* codec = FindCodec(type);
    // An empty source is reported before an unknown format, and the codec is asked for frames only
    // when both checks pass. The caller's error text is touched only on failure.
    if (frames.Count() <= 0) text = "There are no pictures to write";
    else if (!codec) text = "Unknown format to write";
    else ok = codec->EncodeFrames(file, frames, localColourTables, text);
    if (!ok && error) *error = text;
    return ok;
}

bool SavePicture(CPicture& picture, const std::string& path, int type) {
    std::string error;
    if (WriteFileAtomically(
            path, [&](CKitFile& file) { return EncodePicture(picture, file, type); }, error))
        return true;
    // An empty text means the encoder failed and has already said why.
    if (!error.empty()) picture.SetLastError(error);
    return false;
}

std::vector<uint8_t> PictureToDib(const CPicture& picture) {
    if (!picture.IsValid()) return {};
    CMemoryFile block;
    CByteWriter writer(block);
    WriteDib(writer, picture, PlanDib(picture, DibKind::kBlock), DibKind::kBlock);
    writer.Finish();
    return block.TakeData();
}

bool PictureFromDib(CPicture& picture, const uint8_t* dib, size_t size) {
    if (!dib || size == 0) {
        picture.SetLastError("Invalid bitmap block");
        return false;
    }
    CMemoryFile block(dib, size);
    CByteReader reader(block);
    // Reads into a separate picture and swaps at the end, so a bad block changes nothing in the
    // caller's picture but its error text.
    CPicture read;
    if (!ReadDib(reader, -1, DibKind::kBlock, read)) {
        picture.SetLastError(read.GetLastError());
        return false;
    }
    read.SetType(FORMAT_BMP);
    picture.Swap(read);
    return true;
}
