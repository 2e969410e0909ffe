#include "kit/codecs/codec.h"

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

namespace {

class CFrameByFrame final : public CFrameDecoder {
public:
    CFrameByFrame(const CCodec& codec, CKitFile& file) : m_codec(codec), m_file(file) {}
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

const CCodec* FindCodec(int format) {
    for (const CCodec* codec : AllCodecs())
        if (codec->Format() == format) return codec;
    return nullptr;
}
