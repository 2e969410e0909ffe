// Placeholder until the real codec lands: refuses every file.
#include "kit/codecs/codec.h"
#include "kit/picture.h"

namespace {
class CJpegCodec final : public CCodec {
public:
    int Format() const override { return FORMAT_JPG; }
    const char* Name() const override { return "JPG"; }
    bool Recognise(const uint8_t*, size_t) const override { return false; }
    bool Decode(CKitFile&, CPicture& picture) const override {
        picture.SetLastError("JPG reading is not built yet");
        return false;
    }
};
}  // namespace

const CCodec& JpegCodec() {
    static const CJpegCodec codec;
    return codec;
}
