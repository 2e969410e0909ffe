// Placeholder until the real codec lands: refuses every file.
#include "kit/codecs/codec.h"
#include "kit/picture.h"

namespace {
class CTiffCodec final : public CCodec {
public:
    int Format() const override { return FORMAT_TIF; }
    const char* Name() const override { return "TIF"; }
    bool Recognise(const uint8_t*, size_t) const override { return false; }
    bool Decode(CKitFile&, CPicture& picture) const override {
        picture.SetLastError("TIF reading is not built yet");
        return false;
    }
};
}  // namespace

const CCodec& TiffCodec() {
    static const CTiffCodec codec;
    return codec;
}
