// Placeholder until the real codec lands: refuses every file.
#include "kit/codecs/codec.h"
#include "kit/picture.h"

namespace {
class CMetafileCodec final : public CCodec {
public:
    int Format() const override { return FORMAT_WMF; }
    const char* Name() const override { return "WMF"; }
    bool Recognise(const uint8_t*, size_t) const override { return false; }
    bool Decode(CKitFile&, CPicture& picture) const override {
        picture.SetLastError("WMF reading is not built yet");
        return false;
    }
};
}  // namespace

const CCodec& MetafileCodec() {
    static const CMetafileCodec codec;
    return codec;
}
