// Writes the picture collections into an img folder: make_collections <folder> [name...]
// With names, only those pictures are written (handy while tuning one of them).
// make_collections --resources <folder> writes the editor's built-in pictures instead.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "collections.h"
#include "kit/codecs/picture_files.h"

namespace {

constexpr int kJpegQuality = 92;

// Frames are lossless (PNG); the patterns and masks are photographs and gradients, kept as JPEG.
int FormatOf(const std::string& fileName) {
    return std::filesystem::path(fileName).extension() == ".png" ? FORMAT_PNG : FORMAT_JPG;
}

bool Wanted(const std::vector<std::string>& names, const std::string& fileName) {
    return names.empty() || std::find(names.begin(), names.end(), fileName) != names.end();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <img folder> [file name...]\n", argv[0]);
        return 2;
    }
    if (std::string(argv[1]) == "--resources") return argc == 3 && WriteResources(argv[2]) == 0 ? 0 : 1;
    const std::filesystem::path root = argv[1];
    const std::vector<std::string> names(argv + 2, argv + argc);
    const struct {
        const char* folder;
        std::vector<SCollectionItem> items;
    } collections[] = {{"patterns", PatternItems()}, {"mask", MaskItems()}, {"frames", FrameItems()}};
    int failures = 0;
    for (const auto& collection : collections) {
        const std::filesystem::path folder = root / collection.folder;
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        for (const SCollectionItem& item : collection.items) {
            if (!Wanted(names, item.fileName)) continue;
            CPicture picture = item.make().ToPicture();
            picture.SetJpegQuality(kJpegQuality);
            const std::string path = (folder / item.fileName).string();
            if (SavePicture(picture, path, FormatOf(item.fileName))) {
                std::printf("wrote %s\n", path.c_str());
            } else {
                std::fprintf(stderr, "%s: %s\n", path.c_str(), picture.GetLastError());
                ++failures;
            }
        }
    }
    return failures ? 1 : 0;
}
