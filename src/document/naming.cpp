#include "document/naming.h"

#include "document/format_table.h"

namespace {

constexpr const char* kUntitledName = "UntitledImage";
// Characters of a title that make it unfit as a file name.
constexpr const char* kUnfitCharacters = "#%;/\\";

// Splits a path at its last "/" into the folder and the file name part.
bool SplitFolder(const std::string& path, std::string& folder, std::string& name) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return false;
    folder = path.substr(0, slash);
    name = path.substr(slash + 1);
    return true;
}

}  // namespace

std::string FileNamePart(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string UntitledFileName(const std::string& title, int format) {
    std::string name = title.find_first_of(kUnfitCharacters) == std::string::npos ? title : kUntitledName;
    if (format != FORMAT_UNKNOWN) name += "." + FirstExtension(format);
    return name;
}

std::string ThumbnailFileName(const std::string& path) {
    std::string folder, name;
    if (!SplitFolder(path, folder, name)) return path;
    return folder + "/tn_" + name;
}

std::string IconFileName(const std::string& path) {
    std::string folder, name;
    if (!SplitFolder(path, folder, name)) return path;
    const auto dot = name.find_last_of('.');
    return folder + "/icon_" + name.substr(0, dot) + ".ico";
}
