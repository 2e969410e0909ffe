// Placeholder until the real codec lands: refuses every file.
#include "kit/codecs/codec.h"
#include "kit/picture.h"

namespace {
class CWbmpCodec final : public CCodec {
public:
    int Format() const override { return FORMAT_WBMP; }
    const char* Name() const override { return "WBMP"; }
    bool Recognise(const uint8_t*, size_t) const override { return false; }
    bool Decode(CKitFile&, CPicture& picture) const override {
        picture.SetLastError("WBMP reading is not built yet");
        return false;
    }
};
}  // namespace

const CCodec& WbmpCodec() {
    static const CWbmpCodec codec;
    return codec;
}
