/*
 * Keeps the one ordered list of codecs, from which lookup by format and the format-sorted list are
 * drawn. The CCodec bodies here refuse to write and decode frames by starting the file again for
 * each one.
 */
#include "kit/codecs/codec.h"

#include <algorithm>
#include <cstdio>

#include "kit/picture.h"

bool CCodec::Encode(CKitFile&, CPicture& picture) const {
    picture.SetLastError(std::string(Name()) + " files cannot be written");
    return false;
}

bool CCodec::EncodeFrames(CKitFile&, CFrameSource&, bool, std::string& error) const {
    error = std::string(Name()) + " files cannot hold several pictures";
    return false;
}

// Zero means no choice and gives the default; anything above 100 is capped, so 250 becomes 100.
int EncodingQuality(uint8_t chosen) { return chosen ? std::min<int>(chosen, 100) : kDefaultSaveQuality; }

// Zero falls back to the setting; unlike EncodingQuality, nothing is capped here.
int ChosenQuality(uint8_t chosen, int setting) { return chosen ? chosen : setting; }

const SCompression* FindCompression(const CCodec& codec, std::string_view name) {
    for (const SCompression& compression : codec.Compressions())
        if (name == compression.name) return &compression;
    return nullptr;
}

const SCompression* FindCompression(const CCodec& codec, uint32_t code) {
    for (const SCompression& compression : codec.Compressions())
        if (code == compression.code) return &compression;
    return nullptr;
}

namespace {

// Holds only references, so the codec and the file must outlive the decoder.
class CFrameByFrame final : public CFrameDecoder {
public:
    CFrameByFrame(const CCodec& codec, CKitFile& file) : m_codec(codec), m_file(file) {}
    // Rewinds first, since an earlier decode may have left the file position anywhere.
    bool Decode(CPicture& picture) override { return m_file.Seek(0, SEEK_SET) && m_codec.Decode(m_file, picture); }

private:
    const CCodec& m_codec;
    CKitFile& m_file;
};

}  // namespace

std::unique_ptr<CFrameDecoder> CCodec::DecodeInOrder(CKitFile& file) const {
    return std::make_unique<CFrameByFrame>(*this, file);
}

const std::vector<const CCodec*>& AllCodecs() {
    // Formats with a clear signature first; TGA and WBMP have almost none and come last.
    static const std::vector<const CCodec*> codecs = {
        &BmpCodec(),  &GifCodec(), &JpegCodec(), &PngCodec(),      &TiffCodec(), &WebpCodec(), &HeifCodec(),
        &AvifCodec(), &PcxCodec(), &IcoCodec(),  &MetafileCodec(), &TgaCodec(),  &WbmpCodec(),
    };
    return codecs;
}

std::vector<const CCodec*> CodecsByFormat() {
    // Sorts a copy, because the shared list's own order has to stay as it is.
    std::vector<const CCodec*> codecs = AllCodecs();
    std::sort(codecs.begin(), codecs.end(), [](const CCodec* a, const CCodec* b) { return a->Format() < b->Format(); });
    return codecs;
}

// Returns null for a format no codec reports, so callers must check.
const CCodec* FindCodec(int format) {
    for (const CCodec* codec : AllCodecs())
        if (codec->Format() == format) return codec;
    return nullptr;
}
