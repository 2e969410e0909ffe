// A program that is interrupted while it saves, run by test_interrupted_save. Unnamed files are
// refused to it as file systems without them refuse them, so the save writes a named temporary
// file, which SIGINT and SIGTERM must remove.
//
// usage: interrupted_save_child TARGET INT|TERM
// Ends by the signal; exits 3 when no named temporary file was there to remove, 4 when the signal
// did not end it.
#include <fcntl.h>

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstring>
#include <filesystem>
#include <string>

#include "kit/kit_file.h"

namespace {

int OpenRefusingUnnamedFiles(const char* path, int flags, va_list arguments) {
    const bool unnamed = (flags & O_TMPFILE) == O_TMPFILE;
    const mode_t mode = (flags & O_CREAT) || unnamed ? va_arg(arguments, mode_t) : 0;
    if (unnamed) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return openat(AT_FDCWD, path, flags, mode);
}

// A temporary file named after the target lies beside it.
bool NamedTemporaryExists(const std::filesystem::path& target) {
    const std::string prefix = "." + target.filename().string() + ".";
    for (const auto& entry : std::filesystem::directory_iterator(target.parent_path()))
        if (entry.path().filename().string().starts_with(prefix)) return true;
    return false;
}

}  // namespace

// This program's own open and open64 come before the C library's, for the kit's calls too.
extern "C" int open(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const int fd = OpenRefusingUnnamedFiles(path, flags, arguments);
    va_end(arguments);
    return fd;
}

extern "C" int open64(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const int fd = OpenRefusingUnnamedFiles(path, flags, arguments);
    va_end(arguments);
    return fd;
}

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const std::filesystem::path target = std::filesystem::absolute(argv[1]);
    const int signal = std::strcmp(argv[2], "INT") == 0 ? SIGINT : SIGTERM;
    bool named = false;
    std::string error;
    WriteFileAtomically(
        target.string(),
        [&](CKitFile& file) {
            file.WriteAll("new picture", 11);
            named = NamedTemporaryExists(target);
            if (named) std::raise(signal);
            return true;
        },
        error);
    return named ? 4 : 3;
}
