// Placeholder until the real codec lands: refuses every file.
#include "kit/codecs/codec.h"
#include "kit/picture.h"

namespace {
class CIcoCodec final : public CCodec {
public:
    int Format() const override { return FORMAT_ICO; }
    const char* Name() const override { return "ICO"; }
    bool Recognise(const uint8_t*, size_t) const override { return false; }
    bool Decode(CKitFile&, CPicture& picture) const override {
        picture.SetLastError("ICO reading is not built yet");
        return false;
    }
};
}  // namespace

const CCodec& IcoCodec() {
    static const CIcoCodec codec;
    return codec;
}
