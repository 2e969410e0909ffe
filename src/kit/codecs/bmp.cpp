// Placeholder until the real codec lands: refuses every file.
#include "kit/codecs/codec.h"
#include "kit/picture.h"

namespace {
class CBmpCodec final : public CCodec {
public:
    int Format() const override { return FORMAT_BMP; }
    const char* Name() const override { return "BMP"; }
    bool Recognise(const uint8_t*, size_t) const override { return false; }
    bool Decode(CKitFile&, CPicture& picture) const override {
        picture.SetLastError("BMP reading is not built yet");
        return false;
    }
};
}  // namespace

const CCodec& BmpCodec() {
    static const CBmpCodec codec;
    return codec;
}
