#include "kit/codecs/codec.h"

#include "kit/picture.h"

bool CCodec::Encode(CKitFile&, CPicture& picture) const {
    picture.SetLastError(std::string(Name()) + " files cannot be written");
    return false;
}

bool CCodec::EncodeFrames(CKitFile&, CFrameSource&, bool, std::string& error) const {
    error = std::string(Name()) + " files cannot hold several pictures";
    return false;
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
