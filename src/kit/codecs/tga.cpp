// Placeholder until the real codec lands: refuses every file.
#include "kit/codecs/codec.h"
#include "kit/picture.h"

namespace {
class CTgaCodec final : public CCodec {
public:
    int Format() const override { return FORMAT_TGA; }
    const char* Name() const override { return "TGA"; }
    bool Recognise(const uint8_t*, size_t) const override { return false; }
    bool Decode(CKitFile&, CPicture& picture) const override {
        picture.SetLastError("TGA reading is not built yet");
        return false;
    }
};
}  // namespace

const CCodec& TgaCodec() {
    static const CTgaCodec codec;
    return codec;
}
