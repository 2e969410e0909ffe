// kestrix-desktop-entry: writes the editor's desktop entry at build time from its template, with the
// MIME types the codecs declare, so that file managers offer the editor for every format it reads.
//   kestrix-desktop-entry TEMPLATE OUTPUT
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "kit/codecs/codec.h"
#include "kit/kit_file.h"

namespace {

constexpr const char* kPlaceholder = "@MIME_TYPES@";

std::string MimeTypeList() {
    std::string list;
    for (const CCodec* codec : CodecsByFormat()) list += codec->MimeTypes();
    return list;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: kestrix-desktop-entry TEMPLATE OUTPUT\n", stderr);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::string entry = text.str();
    const size_t at = entry.find(kPlaceholder);
    if (!in || at == std::string::npos) {
        std::fprintf(stderr, "kestrix-desktop-entry: %s: no %s in the template\n", argv[1], kPlaceholder);
        return 1;
    }
    entry.replace(at, std::string(kPlaceholder).size(), MimeTypeList());
    std::string error;
    if (WriteFileAtomically(
            argv[2], [&](CKitFile& file) { return file.WriteAll(entry.data(), entry.size()); }, error))
        return 0;
    std::fprintf(stderr, "kestrix-desktop-entry: %s: %s\n", argv[2], error.c_str());
    return 1;
}
