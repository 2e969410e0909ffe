// Placeholder until the real codec lands: refuses every file.
#include "kit/codecs/codec.h"
#include "kit/picture.h"

namespace {
class CPngCodec final : public CCodec {
public:
    int Format() const override { return FORMAT_PNG; }
    const char* Name() const override { return "PNG"; }
    bool Recognise(const uint8_t*, size_t) const override { return false; }
    bool Decode(CKitFile&, CPicture& picture) const override {
        picture.SetLastError("PNG reading is not built yet");
        return false;
    }
};
}  // namespace

const CCodec& PngCodec() {
    static const CPngCodec codec;
    return codec;
}
