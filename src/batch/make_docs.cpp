// kestrix-batch-docs: writes the manual page and the bash completion script of kestrix-batch at
// build time, from the same declarations the program reads, so that neither can fall behind.
//   kestrix-batch-docs VERSION PROGRAM-FOLDER MAN-PAGE COMPLETION
#include <cstdio>
#include <string>

#include "batch/completion.h"
#include "batch/man_page.h"
#include "catalogue/profile.h"
#include "catalogue/settings.h"
#include "kit/kit_file.h"

namespace {

bool Write(const std::string& path, const std::string& text) {
    std::string error;
    if (WriteFileAtomically(
            path, [&](CKitFile& file) { return file.WriteAll(text.data(), text.size()); }, error))
        return true;
    std::fprintf(stderr, "kestrix-batch-docs: %s: %s\n", path.c_str(), error.c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fputs("usage: kestrix-batch-docs VERSION PROGRAM-FOLDER MAN-PAGE COMPLETION\n", stderr);
        return 2;
    }
    // The built-in defaults, as the installed program has them.
    CSettings settings;
    settings.Read(CProfile(), argv[2]);
    const bool written = Write(argv[3], ManPage(argv[1], settings, argv[2])) && Write(argv[4], BashCompletion());
    return written ? 0 : 1;
}
