/*
 * Builds and compares file names, mostly as plain path text; only AbsolutePath and IsSameFile ask
 * the file system, and both take errors without throwing.
 */
#include "document/naming.h"

#include <filesystem>
#include <system_error>

#include "document/format_table.h"

namespace {

constexpr const char* kUntitledName = "UntitledImage";
// Characters of a title that make it unfit as a file name.
constexpr const char* kUnfitCharacters = "#%;/\\";

}  // namespace

std::string FileNamePart(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A title such as "50% grey" is replaced whole, not stripped of its unfit character.
std::string UntitledFileName(const std::string& title, int format) {
    std::string name = title.find_first_of(kUnfitCharacters) == std::string::npos ? title : kUntitledName;
    if (format != FORMAT_UNKNOWN) name += "." + FirstExtension(format);
    return name;
}

std::string ThumbnailFileName(const std::string& path) {
    const std::filesystem::path file(path);
    return (file.parent_path() / ("tn_" + file.filename().string())).string();
}

// Only the last extension goes: "a/b.tar.gz" gives "a/icon_b.tar.ico".
std::string IconFileName(const std::string& path) {
    const std::filesystem::path file(path);
    return (file.parent_path() / ("icon_" + file.stem().string() + ".ico")).string();
}

std::string WithIconExtension(const std::string& path) { return ExtensionOf(path) == "ico" ? path : path + ".ico"; }

std::string FolderPart(const std::string& path) { return std::filesystem::path(path).parent_path().string(); }

std::string AbsolutePath(const std::string& path) {
    if (path.empty()) return path;
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    // The steps are removed from the text alone, without following links: "/a/b/../c" becomes
    // "/a/c".
    return error ? path : absolute.lexically_normal().string();
}

bool IsSameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    // A missing file sets the error and yields false, so two equal paths to nothing are not the
    // same file.
    return !a.empty() && !b.empty() && std::filesystem::equivalent(a, b, error);
}
