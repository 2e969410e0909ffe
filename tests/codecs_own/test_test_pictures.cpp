// The public test pictures in BMP, ICO, TGA, PCX and WBMP: valid ones load and agree with their
// twins and references, damaged ones are refused or load what they safely can.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kit/codecs/picture_files.h"
#include "kit/picture.h"
#include "support/pixels.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

// Keys keep the leading dot that path.extension() returns and are lower case. The lookup is
// case-sensitive, so a file named x.BMP counts as having no format here. The table both selects
// the files a test takes and lists the formats that foreign files must not be detected as.
const std::map<std::string, int> kOwnFormats = {
    {".bmp", FORMAT_BMP}, {".ico", FORMAT_ICO}, {".tga", FORMAT_TGA}, {".pcx", FORMAT_PCX}, {".wbmp", FORMAT_WBMP},
};

// FORMAT_UNKNOWN is the sign by which the folder loops skip a file. Strings convert to fs::path,
// so ReadTestPicture can pass its path directly.
int OwnFormat(const fs::path& path) {
    const auto found = kOwnFormats.find(path.extension().string());
    return found == kOwnFormats.end() ? FORMAT_UNKNOWN : found->second;
}

std::vector<fs::path> Files(const std::string& folder) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(TestPicture(folder)))
        if (entry.is_regular_file()) files.push_back(entry.path());
    // Directory iteration comes in no specified order, so sorting keeps the order of failure
    // messages stable.
    std::sort(files.begin(), files.end());
    return files;
}

// A failed load is recorded but does not stop the test, because ASSERT_TRUE works only in
// functions returning void. The picture comes back either way, so the caller's later checks run on
// whatever the load left.
CPicture ReadTestPicture(const std::string& relative) {
    const std::string path = TestPicture(relative);
    CPicture picture;
    EXPECT_TRUE(LoadPicture(picture, path, OwnFormat(path))) << relative << ": " << picture.GetLastError();
    return picture;
}

TEST(OwnTestPictures, EveryValidFileLoadsAndIsRecognised) {
    REQUIRE_TESTDATA();
    int count = 0;
    for (const fs::path& path : Files("valid")) {
        const int format = OwnFormat(path);
        if (format == FORMAT_UNKNOWN) continue;
        ++count;
        CPicture picture;
        EXPECT_TRUE(LoadPicture(picture, path.string(), format) && picture.IsValid())
            << path << ": " << picture.GetLastError();
        EXPECT_EQ(picture.GetType(), format) << path;
        std::vector<uint8_t> head(64);
        if (FILE* file = std::fopen(path.string().c_str(), "rb")) {
            // A file shorter than 64 bytes shrinks the buffer to what was read, so that padding
            // zeros do not reach the detection.
            head.resize(std::fread(head.data(), 1, head.size(), file));
            std::fclose(file);
        }
        // Detection has to find the format from the bytes alone, while the load above was told it
        // from the extension.
        EXPECT_EQ(DetectPictureFormat(head.data(), head.size()), format) << path;
    }
    // Without this check a folder with no file in these formats would pass with nothing tested.
    EXPECT_GT(count, 0);
}

TEST(OwnTestPictures, OtherFormatsAreNotTakenForOurs) {
    REQUIRE_TESTDATA();
    for (const fs::path& path : Files("valid")) {
        if (OwnFormat(path) != FORMAT_UNKNOWN || path.extension() == ".txt") continue;
        std::vector<uint8_t> head(64);
        FILE* file = std::fopen(path.string().c_str(), "rb");
        // The test ends here if the file does not open, since fread below must not be given a null
        // handle.
        ASSERT_NE(file, nullptr) << path;
        head.resize(std::fread(head.data(), 1, head.size(), file));
        std::fclose(file);
        const int detected = DetectPictureFormat(head.data(), head.size());
        for (const auto& [extension, format] : kOwnFormats)
            EXPECT_NE(detected, format) << path << " taken for " << extension;
    }
}

// Files of the BMP suite that show the same picture in another form.
TEST(OwnTestPictures, BmpTwinsDecodeAlike) {
    REQUIRE_TESTDATA();
    // Base names without folder or extension: first the variant, then the file it must match pixel
    // for pixel.
    const std::pair<const char*, const char*> twins[] = {
        {"pal8rle", "pal8"},   {"pal8topdown", "pal8"}, {"pal8os2", "pal8"},  {"pal8v4", "pal8"},
        {"pal8v5", "pal8"},    {"pal8-0", "pal8"},      {"pal4rle", "pal4"},  {"pal1wb", "pal1"},
        {"rgb24pal", "rgb24"}, {"rgb32", "rgb24"},      {"rgb32bf", "rgb24"}, {"rgb16-565pal", "rgb16-565"},
    };
    for (const auto& [name, twin] : twins) {
        const CPicture a = ReadTestPicture(std::string("valid/bmpsuite/") + name + ".bmp");
        const CPicture b = ReadTestPicture(std::string("valid/bmpsuite/") + twin + ".bmp");
        EXPECT_TRUE(SamePixels(a, b)) << name << " against " << twin;
    }
}

TEST(OwnTestPictures, BmpSuiteMatchesItsReferences) {
    REQUIRE_TESTDATA();
    int compared = 0;
    for (const fs::path& path : Files("valid/bmpsuite")) {
        const std::string stem = path.stem().string();
        // With a start position of 0, rfind can match only at the beginning, so this is a prefix
        // test.
        if (stem.rfind("ref-", 0) != 0) continue;
        std::string name = stem.substr(4);
        // The reference's name leads to its BMP: a stem of ref-pal8-e becomes pal8-e above and
        // pal8 here, which loads pal8.bmp.
        if (name.ends_with("-e")) name.resize(name.size() - 2);
        CPicture reference;
        if (!LoadPicture(reference, path.string(), FORMAT_PNG)) continue;  // PNG reading not available yet
        ++compared;
        const CPicture picture = ReadTestPicture("valid/bmpsuite/" + name + ".bmp");
        EXPECT_TRUE(SamePixels(picture, reference, true, 1)) << name;  // the references round palettes their own way
    }
    // If no reference could be read, the test reports itself as skipped instead of passing without
    // a comparison.
    if (compared == 0) GTEST_SKIP() << "PNG reading is not available";
}

TEST(OwnTestPictures, LosslessHoppersAgree) {
    REQUIRE_TESTDATA();
    const CPicture bmp = ReadTestPicture("valid/hopper.bmp");
    EXPECT_EQ(bmp.GetWidth(), 128u);
    EXPECT_EQ(bmp.GetBpp(), 24u);
    EXPECT_EQ(bmp.GetXDPI(), 96);
    int compared = 0;
    for (const char* other : {"valid/hopper.png", "valid/hopper.tif", "valid/hopper_lzw.tif"}) {
        CPicture copy;
        if (!LoadPicture(copy, TestPicture(other))) continue;  // that codec is not available yet
        ++compared;
        EXPECT_TRUE(SamePixels(bmp, copy)) << other;
    }
    if (compared == 0) GTEST_SKIP() << "no other lossless copy can be read yet";
}

TEST(OwnTestPictures, TgaRawAndRunLengthTwinsInEveryOriginAgree) {
    REQUIRE_TESTDATA();
    for (const char* kind : {"1x1_l", "200x32_l", "200x32_la", "200x32_p", "200x32_rgb", "200x32_rgba"}) {
        const std::string base = std::string("valid/tga/") + kind;
        // This picture is the yardstick for its kind: the three variants below and, where
        // readable, the PNG are compared with it and not with each other.
        const CPicture first = ReadTestPicture(base + "_bl_raw.tga");
        for (const char* variant : {"_bl_rle.tga", "_tl_raw.tga", "_tl_rle.tga"})
            EXPECT_TRUE(SamePixels(first, ReadTestPicture(base + variant))) << kind << variant;
        CPicture reference;
        // The PNG is an extra witness. Where it cannot be read, the comparisons among the TGA
        // files still decide the result.
        if (LoadPicture(reference, TestPicture(base + ".png"), FORMAT_PNG)) {
            EXPECT_TRUE(SamePixels(first, reference)) << kind << " against its PNG";
        }
    }
    const CPicture la = ReadTestPicture("valid/tga/200x32_la_bl_raw.tga");
    EXPECT_EQ(la.GetBpp(), 8u);
    // Gray with alpha loads as 8-bit pixels over a gray palette, so index 200 stands for gray 200
    // in all three colours. The alpha values are kept apart from the palette.
    EXPECT_EQ(la.GetPaletteColor(200), (RGBQUAD{200, 200, 200, 0}));
    EXPECT_TRUE(la.AlphaIsValid());
}

TEST(OwnTestPictures, TgaOriginsMirrorAndFlip) {
    REQUIRE_TESTDATA();
    const CPicture plain = ReadTestPicture("valid/rgb32rle.tga");
    ASSERT_TRUE(plain.AlphaIsValid());
    // Held as long, like the coordinates, so that the subtractions in the two mappings are signed
    // and of one type.
    const long w = plain.GetWidth(), h = plain.GetHeight();
    // The lambda maps a position in one picture to its partner in the other. Here only x is
    // mirrored: in a picture 4 pixels wide, column 0 pairs with column 3 and column 1 with column
    // 2.
    EXPECT_TRUE(SamePixels(plain, ReadTestPicture("valid/rgb32rle_bottom_right.tga"), true, 0, [w](long x, long y) {
        return std::pair{w - 1 - x, y};
    }));
    // Both axes are reversed, which amounts to a half turn.
    EXPECT_TRUE(SamePixels(plain, ReadTestPicture("valid/rgb32rle_top_right.tga"), true, 0, [w, h](long x, long y) {
        return std::pair{w - 1 - x, h - 1 - y};
    }));
}

TEST(OwnTestPictures, IconImagesAreFrames) {
    REQUIRE_TESTDATA();
    const std::string path = TestPicture("valid/python.ico");
    for (long frame = 0; frame < 3; ++frame) {
        CPicture picture;
        // The frame has to be chosen before loading, as it tells the decoder which image to read.
        // The three images are 16, 32 and 48 pixels wide.
        picture.SetFrame(frame);
        ASSERT_TRUE(LoadPicture(picture, path, FORMAT_ICO)) << picture.GetLastError();
        EXPECT_EQ(picture.GetNumFrames(), 3);
        EXPECT_EQ(picture.GetWidth(), 16u * (frame + 1));
        EXPECT_TRUE(picture.AlphaIsValid());
    }
    CPicture missing;
    // Frames count from 0, so 3 is the first one past the end. The error must tell how many images
    // there are.
    missing.SetFrame(3);
    EXPECT_FALSE(LoadPicture(missing, path, FORMAT_ICO));
    EXPECT_NE(std::string(missing.GetLastError()).find("3 images"), std::string::npos);

    const CPicture masked = ReadTestPicture("valid/hopper_mask.ico");  // 1 bit with an AND mask
    EXPECT_EQ(masked.GetNumFrames(), 1);
    ASSERT_TRUE(masked.AlphaIsValid());
    // Counts the fully transparent pixels, each true comparison adding 1. Of the 16 x 16 = 256
    // pixels some but not all must be transparent, so a mask that is ignored or applied everywhere
    // fails.
    long transparent = 0;
    for (long y = 0; y < 16; ++y)
        for (long x = 0; x < 16; ++x) transparent += masked.AlphaGet(x, y) == 0;
    EXPECT_GT(transparent, 0);
    EXPECT_LT(transparent, 256);
}

TEST(OwnTestPictures, DamagedIconDirectoryIsRefused) {
    // The array is the whole input, decoded from memory, so this test runs without the test data.
    // The error must name the directory.
    const uint8_t directory[] = {0, 0, 1, 0, 9, 0, 16, 16, 0, 0, 1, 0, 32, 0, 0x68, 4, 0, 0, 0x96, 0, 0, 0};
    CPicture picture;
    EXPECT_FALSE(DecodePicture(picture, directory, sizeof directory, FORMAT_ICO));
    EXPECT_NE(std::string(picture.GetLastError()).find("directory"), std::string::npos);
}

// What each damaged file gives: refused with a text naming the fault, or loaded as far as it goes.
TEST(OwnTestPictures, DamagedFilesAreRefusedOrLoadSafely) {
    REQUIRE_TESTDATA();
    // A text means that the file must be refused with an error containing it; nullptr means that
    // it must load into a valid picture.
    const std::map<std::string, const char*> expected = {
        {"badbitcount.bmp", "depth"},
        {"badbitssize.bmp", nullptr},
        {"baddens1.bmp", nullptr},
        {"baddens2.bmp", nullptr},
        {"badfilesize.bmp", nullptr},
        {"badheadersize.bmp", "header size"},
        {"badpalettesize.bmp", "colour table"},
        {"badplanes.bmp", "planes"},
        {"badrle.bmp", nullptr},
        {"badwidth.bmp", "width"},
        {"pal8badindex.bmp", nullptr},
        {"reallybig.bmp", "too large"},
        {"rletopdown.bmp", nullptr},
        {"shortfile.bmp", nullptr},
        {"cross_scan_line_truncated.tga", nullptr},
        {"decompression_bomb.ico", "too large"},
        {"ossfuzz-4836216264589312.pcx", "encoding"},
    };
    std::set<std::string> seen;
    for (const fs::path& path : Files("bad")) {
        const int format = OwnFormat(path);
        if (format == FORMAT_UNKNOWN) continue;
        const std::string name = path.filename().string();
        seen.insert(name);
        // A new damaged file needs an entry in the table. Stopping here also keeps expected.at
        // below from throwing on an unknown name.
        ASSERT_TRUE(expected.count(name)) << name << " has no expectation";
        CPicture picture;
        const bool loaded = LoadPicture(picture, path.string(), format);
        if (const char* text = expected.at(name)) {
            EXPECT_FALSE(loaded) << name;
            EXPECT_NE(std::string(picture.GetLastError()).find(text), std::string::npos)
                << name << ": " << picture.GetLastError();
        } else {
            EXPECT_TRUE(loaded && picture.IsValid()) << name << ": " << picture.GetLastError();
        }
    }
    // The names seen are all in the table by now, so equal sizes prove that no listed file is
    // missing from the folder.
    EXPECT_EQ(seen.size(), expected.size());
}

}  // namespace
