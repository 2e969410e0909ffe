// Placeholder until the real codec lands: refuses every file.
#include "kit/codecs/codec.h"
#include "kit/picture.h"

namespace {
class CPcxCodec final : public CCodec {
public:
    int Format() const override { return FORMAT_PCX; }
    const char* Name() const override { return "PCX"; }
    bool Recognise(const uint8_t*, size_t) const override { return false; }
    bool Decode(CKitFile&, CPicture& picture) const override {
        picture.SetLastError("PCX reading is not built yet");
        return false;
    }
};
}  // namespace

const CCodec& PcxCodec() {
    static const CPcxCodec codec;
    return codec;
}
