#pragma once
// One codec per file format, behind one interface, listed in one table (registry.cpp).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kit/kit_file.h"
#include "kit/kit_types.h"

class CPicture;
class CFrameSource;
struct SPictureMetadata;

// What a file says about its picture, as a decoded picture would show it.
struct SPictureFacts {
    int format = FORMAT_UNKNOWN;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bpp = 0;
    long frames = 0;
    long xdpi = 0;
    long ydpi = 0;
    long transIndex = -1;
    bool alpha = false;
    std::string profile;  // the ICC profile's description; empty without one
    bool exif = false;
    bool xmp = false;
    bool operator==(const SPictureFacts&) const = default;
};

// A compression an encoder writes when the picture's codec option holds its code (0 leaves the
// choice to the encoder).
struct SCompression {
    const char* name;  // as users give it: "lzw"
    uint32_t code;
    // Only black-and-white pictures take it; any other gets the encoder's own choice.
    bool bilevelOnly = false;
};

// A picture's save quality (CPicture::GetJpegQuality) is 0 while none has been chosen.
inline constexpr int kDefaultSaveQuality = 75;
// What the lossy encoders write with: the chosen quality, at most 100, else the default.
int EncodingQuality(uint8_t chosen);
// What the front ends offer and save with: the chosen quality, else the user's setting.
int ChosenQuality(uint8_t chosen, int setting);

enum class KHeaderFacts {
    kRead,          // the header gave every fact
    kFailed,        // the file cannot be read; the error says why
    kDecodeNeeded,  // only decoding the picture gives them
};

// Reads the frames of one file in rising order, carrying what one frame leaves for the next, so
// that reading every frame costs one pass over the file instead of one pass per frame.
class CFrameDecoder {
public:
    virtual ~CFrameDecoder() = default;
    // As CCodec::Decode, for the frame picture.GetFrame(), which is never below the one before.
    virtual bool Decode(CPicture& picture) = 0;
};

class CCodec {
public:
    virtual ~CCodec() = default;
    virtual int Format() const = 0;
    virtual const char* Name() const = 0;
    // What the file dialogs call the format ("JPG files"), and its file name patterns, the usual
    // extension first ("*.jpg;*.jpeg").
    virtual const char* FilterName() const = 0;
    virtual const char* Patterns() const = 0;
    // The MIME types of the format, each followed by ';', as a desktop entry lists them.
    virtual const char* MimeTypes() const = 0;
    // True when the first bytes of a file look like this format.
    virtual bool Recognise(const uint8_t* head, size_t size) const = 0;
    // Decodes the frame picture.GetFrame() into picture (a fresh, empty picture whose frame,
    // codec option and flags are set) and sets the frame count. On failure returns false and
    // leaves a last-error text in picture; it never throws.
    virtual bool Decode(CKitFile& file, CPicture& picture) const = 0;
    // A reader of the file's frames in order; file must outlive it. Formats whose frames stand
    // alone decode each one as Decode does.
    virtual std::unique_ptr<CFrameDecoder> DecodeInOrder(CKitFile& file) const;
    // Fills the facts from the header alone where the format allows; facts arrive holding an empty
    // picture's values. On kFailed error says why, in the words Decode would use.
    virtual KHeaderFacts ReadHeaderFacts(CKitFile&, SPictureFacts&, std::string&) const {
        return KHeaderFacts::kDecodeNeeded;
    }
    // Whether the format can be written.
    virtual bool CanEncode() const { return false; }
    // Whether one file can hold several pictures (pages or an animation's frames) that
    // EncodeFrames writes.
    virtual bool HoldsSeveralPictures() const { return false; }
    // The compressions the encoder can be asked for, in the order users are offered them.
    virtual std::span<const SCompression> Compressions() const { return {}; }
    // On failure returns false with a last-error text in picture.
    virtual bool Encode(CKitFile& file, CPicture& picture) const;
    // Several pictures in one file (multi-page TIFF, animated GIF), taken from the source one at a time.
    virtual bool EncodeFrames(CKitFile& file, CFrameSource& frames, bool localColourTables, std::string& error) const;
};

SPictureFacts FactsOf(const CPicture& picture);
// The facts' profile description and EXIF and XMP flags.
void SetMetadataFacts(const SPictureMetadata& metadata, SPictureFacts& facts);
// The facts of frame 0 of a file, from its header where the codec can, else by decoding it; the
// codecs are tried as CPicture::Decode tries them. On failure returns false with error.
bool ReadPictureFacts(CKitFile& file, int typeHint, SPictureFacts& facts, std::string& error);
// The same from the header alone, never decoding; false when no codec can tell them that way.
bool ReadHeaderFactsOnly(CKitFile& file, int typeHint, SPictureFacts& facts);

// A codec's compression by name or by code; nullptr when it has none such.
const SCompression* FindCompression(const CCodec& codec, std::string_view name);
const SCompression* FindCompression(const CCodec& codec, uint32_t code);

// Every codec, in the order formats are recognised.
const std::vector<const CCodec*>& AllCodecs();
// Every codec by rising format id, the order the file dialogs and the desktop entry list them.
std::vector<const CCodec*> CodecsByFormat();
// The codec of a format id; nullptr for unknown ids.
const CCodec* FindCodec(int format);

const CCodec& BmpCodec();
const CCodec& GifCodec();
const CCodec& JpegCodec();
const CCodec& PngCodec();
const CCodec& IcoCodec();
const CCodec& TiffCodec();
const CCodec& TgaCodec();
const CCodec& PcxCodec();
const CCodec& WbmpCodec();
const CCodec& MetafileCodec();
const CCodec& WebpCodec();
const CCodec& HeifCodec();
const CCodec& AvifCodec();
