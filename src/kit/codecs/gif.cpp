// Placeholder until the real codec lands: refuses every file.
#include "kit/codecs/codec.h"
#include "kit/picture.h"

namespace {
class CGifCodec final : public CCodec {
public:
    int Format() const override { return FORMAT_GIF; }
    const char* Name() const override { return "GIF"; }
    bool Recognise(const uint8_t*, size_t) const override { return false; }
    bool Decode(CKitFile&, CPicture& picture) const override {
        picture.SetLastError("GIF reading is not built yet");
        return false;
    }
};
}  // namespace

const CCodec& GifCodec() {
    static const CGifCodec codec;
    return codec;
}
