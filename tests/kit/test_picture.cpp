/*
 * Checks how pictures store their pixels and how creating, loading and saving them fail. Many
 * tests write through the pixel setters and read back, directly or after a round trip through a
 * DIB block. The buffer tests go one level lower, to CPixelBuffer, whose released mappings can be
 * handed out again while a CPixelBufferReuse object lives. Failures return false or an empty
 * picture, with the reason in GetLastError. The pixel limit belongs to no single picture, so the
 * test that changes it has to set it back.
 */
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include "kit/codecs/picture_files.h"
#include "kit/picture.h"
#include "test_support.h"

TEST(Picture, CreateRoundsDepthAndStartsBlack) {
    // Up to 8 bits the depth is raised to the next of 1, 4 and 8, so 5 gives 8. Everything above
    // becomes 24, even 32, and has no palette.
    const struct {
        uint32_t asked, got, colours;
    } cases[] = {
        {0, 1, 2}, {1, 1, 2}, {2, 4, 16}, {4, 4, 16}, {5, 8, 256}, {8, 8, 256}, {16, 24, 0}, {32, 24, 0},
    };
    for (const auto& c : cases) {
        CPicture picture(7, 3, c.asked);
        ASSERT_TRUE(picture.IsValid());
        EXPECT_EQ(picture.GetBpp(), c.got) << c.asked;
        EXPECT_EQ(picture.GetNumColors(), c.colours);
        // Rows are padded to whole groups of 4 bytes: 7 pixels of 24 bits use 21 bytes, which
        // needs at least 24.
        EXPECT_EQ(picture.GetRowStride() % 4, 0u);
        EXPECT_EQ(picture.GetPixelColor(6, 2), (RGBQUAD{0, 0, 0, 0}));
        for (uint32_t i = 0; i < picture.GetNumColors(); ++i) EXPECT_EQ(picture.GetPaletteColor(uint8_t(i)), RGBQUAD{});
    }
}

TEST(Picture, CreateRefusesEmptyAndHugeSizes) {
    CPicture picture;
    EXPECT_FALSE(picture.Create(0, 10, 24));
    // 200000 * 200000 is 40,000,000,000, more than 32 bits can hold, so the size must not be
    // judged by a wrapped product.
    EXPECT_FALSE(picture.Create(200000, 200000, 24));
    EXPECT_FALSE(picture.IsValid());
    EXPECT_STRNE(picture.GetLastError(), "");
}

TEST(Picture, OutsideReadsTransparentColourElsePixelZero) {
    CPicture picture(4, 4, 24);
    // RGB takes red first while RGBQUAD lists blue first, so this colour reads back as {30, 20,
    // 10}.
    picture.SetPixelColor(0, 0, RGB(10, 20, 30));
    EXPECT_EQ(picture.GetPixelColor(-1, 2), (RGBQUAD{30, 20, 10, 0}));
    EXPECT_EQ(picture.GetPixelColor(4, 4), (RGBQUAD{30, 20, 10, 0}));
    // Once a transparent index is set, reads outside give the transparent colour and no longer
    // that of pixel (0, 0).
    picture.SetTransIndex(0);
    picture.SetTransColor(RGBQUAD{1, 2, 3, 0});
    EXPECT_EQ(picture.GetPixelColor(99, 0), (RGBQUAD{1, 2, 3, 0}));
    // Writes outside are ignored.
    picture.SetPixelColor(-1, 0, RGB(255, 255, 255));
    EXPECT_EQ(picture.GetPixelColor(0, 0), (RGBQUAD{30, 20, 10, 0}));
}

TEST(Picture, PaletteWritesTakeNearestEntryFirstOnTies) {
    CPicture picture(2, 1, 4);
    picture.SetPaletteColor(3, RGBQUAD{0, 0, 100, 0});
    picture.SetPaletteColor(5, RGBQUAD{0, 0, 120, 0});  // ties with 3 for red 110
    // Red 110 is 10 away from both 100 and 120, and the lower index wins. Red 119 is 1 away from
    // entry 5 and 19 from entry 3.
    picture.SetPixelColor(0, 0, RGB(110, 0, 0));
    EXPECT_EQ(picture.GetPixelIndex(0, 0), 3);
    picture.SetPixelColor(1, 0, RGB(119, 0, 0));
    EXPECT_EQ(picture.GetPixelIndex(1, 0), 5);
}

TEST(Picture, AlphaWrittenOnlyWhenAsked) {
    CPicture picture(2, 2, 24);
    ASSERT_TRUE(picture.AlphaCreate());
    // With false the fourth byte of the colour is dropped and alpha keeps the 255 it was created
    // with. On reading, false gives 0 in place of the stored alpha.
    picture.SetPixelColor(1, 1, RGBQUAD{1, 2, 3, 40}, false);
    EXPECT_EQ(picture.GetPixelColor(1, 1).rgbReserved, 255);
    picture.SetPixelColor(1, 1, RGBQUAD{1, 2, 3, 40}, true);
    EXPECT_EQ(picture.GetPixelColor(1, 1).rgbReserved, 40);
    EXPECT_EQ(picture.GetPixelColor(1, 1, false).rgbReserved, 0);
}

TEST(Picture, IndexPackingForEveryDepth) {
    for (uint32_t bpp : {1u, 4u, 8u}) {
        CPicture picture(13, 2, bpp);
        // The highest index for the depth: 1, 15 or 255. At 1 bit the row alternates 0, 1, and its
        // 13 pixels end inside the second byte.
        const uint8_t top = static_cast<uint8_t>((1u << bpp) - 1);
        for (long x = 0; x < 13; ++x) picture.SetPixelIndex(x, 1, static_cast<uint8_t>(x % (top + 1)));
        for (long x = 0; x < 13; ++x) {
            EXPECT_EQ(picture.GetPixelIndex(x, 1), x % (top + 1)) << bpp << " " << x;
            // Writing row 1 must not spill into the row below it.
            EXPECT_EQ(picture.GetPixelIndex(x, 0), 0);
        }
    }
}

TEST(Picture, CopyWithoutPixelsKeepsShapeAndPalette) {
    CPicture source(5, 4, 8);
    source.SetPaletteColor(9, RGBQUAD{9, 9, 9, 0});
    source.SetPixelIndex(2, 2, 9);
    source.AlphaCreate();
    // With all three switches off, the copy keeps size, depth and palette, but index 0 everywhere
    // and no alpha. The plain copy below takes both along.
    const CPicture blank(source, false, false, false);
    EXPECT_EQ(blank.GetWidth(), 5u);
    EXPECT_EQ(blank.GetBpp(), 8u);
    EXPECT_EQ(blank.GetPaletteColor(9), (RGBQUAD{9, 9, 9, 0}));
    EXPECT_EQ(blank.GetPixelIndex(2, 2), 0);
    EXPECT_FALSE(blank.AlphaIsValid());
    const CPicture full(source);
    EXPECT_EQ(full.GetPixelIndex(2, 2), 9);
    EXPECT_TRUE(full.AlphaIsValid());
}

TEST(Picture, DibBlockRoundTrip) {
    for (uint32_t bpp : {1u, 4u, 8u, 24u}) {
        CPicture picture(11, 5, bpp);
        for (uint32_t i = 0; i < picture.GetNumColors(); ++i)
            picture.SetPaletteColor(static_cast<uint8_t>(i), RGBQUAD{uint8_t(i), uint8_t(255 - i), 7, 0});
        // In palette pictures each colour is replaced by the nearest entry, so the check below
        // compares with what the picture holds and not with the colour written here.
        for (long y = 0; y < 5; ++y)
            for (long x = 0; x < 11; ++x) picture.SetPixelColor(x, y, RGB(uint8_t(x * 20), uint8_t(y * 40), 7));
        const std::vector<uint8_t> dib = PictureToDib(picture);
        CPicture back;
        ASSERT_TRUE(PictureFromDib(back, dib.data(), dib.size())) << back.GetLastError();
        EXPECT_EQ(back.GetBpp(), bpp);
        for (long y = 0; y < 5; ++y)
            for (long x = 0; x < 11; ++x) EXPECT_EQ(back.GetPixelColor(x, y), picture.GetPixelColor(x, y));
    }
}

TEST(Picture, DibBlockRefusesTruncatedData) {
    CPicture picture(8, 8, 24);
    std::vector<uint8_t> dib = PictureToDib(picture);
    // A single missing byte is enough for a refusal.
    dib.resize(dib.size() - 1);
    CPicture back(3, 3, 8);
    EXPECT_FALSE(PictureFromDib(back, dib.data(), dib.size()));
    EXPECT_EQ(back.GetWidth(), 3u);  // the old picture survives
}

TEST(Picture, UnreadableFileGivesEmptyPictureWithReason) {
    CTempFolder folder;
    const CPicture missing = LoadedPicture(folder / "missing.bmp", FORMAT_BMP);
    EXPECT_FALSE(missing.IsValid());
    EXPECT_NE(std::string(missing.GetLastError()).find("missing.bmp"), std::string::npos);
    std::ofstream(folder / "junk.xyz") << "not a picture at all";
    // No format is named here, so the file has to be judged by what it holds or is called, and
    // neither fits a picture.
    const CPicture junk = LoadedPicture(folder / "junk.xyz");
    EXPECT_FALSE(junk.IsValid());
    EXPECT_STRNE(junk.GetLastError(), "");
}

TEST(Picture, FailedSaveKeepsExistingFile) {
    CTempFolder folder;
    const std::string path = folder / "keep.wmf";
    // The unnamed stream is closed at once, so the file is complete before the save is tried.
    std::ofstream(path) << "precious";
    CPicture picture(4, 4, 24);
    EXPECT_FALSE(SavePicture(picture, path, FORMAT_WMF));  // metafiles cannot be written
    std::ifstream in(path);
    std::string text;
    in >> text;
    EXPECT_EQ(text, "precious");
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
}

TEST(Picture, SavingOntoAFolderSaysSo) {
    CTempFolder folder;
    std::filesystem::create_directory(folder / "sub");
    CPicture picture(4, 4, 24);
    // The closing slash names a folder even where none exists, as with the last path.
    for (const std::string& path : {folder / "sub", folder / "sub/", folder / "new/"}) {
        EXPECT_FALSE(SavePicture(picture, path, FORMAT_PNG));
        EXPECT_EQ(picture.GetLastError(), "Cannot write " + path + ": it is a folder");
    }
    EXPECT_TRUE(std::filesystem::is_empty(folder / "sub"));
}

TEST(Picture, ProgressAndCancelAreSharedAcrossThreads) {
    CPicture picture(2, 2, 24);
    // The worker writes the progress while this thread reads it, and the cancel request goes the
    // other way. It must be sent before the join, since the worker loops until it sees it.
    std::thread worker([&picture] {
        while (!picture.IsCancelRequested()) picture.SetProgress(50);
    });
    while (picture.GetProgress() != 50) std::this_thread::yield();
    picture.RequestCancel(true);
    worker.join();
    EXPECT_TRUE(picture.IsCancelRequested());
}

namespace {

// Bytes between the end of a row's pixels and the next row that are not 0, over the whole picture.
size_t DirtyPadding(const CPicture& picture) {
    // Bits are rounded up to whole bytes: 101 pixels of 24 bits use 303 bytes. Unused bits within
    // the last byte are not counted.
    const size_t used = (size_t{picture.GetWidth()} * picture.GetBpp() + 7) / 8;
    size_t dirty = 0;
    for (uint32_t y = 0; y < picture.GetHeight(); ++y)
        for (size_t i = used; i < picture.GetRowStride(); ++i) dirty += picture.GetBits(y)[i] != 0;
    return dirty;
}

}  // namespace

TEST(PixelBuffer, ReuseHandsBackMappingsOnlyForBuffersToBeOverwritten) {
    constexpr size_t kLarge = size_t{8} << 20;
    {
        // Declared first in the block, so it is destroyed last, after the buffers have given their
        // memory back.
        const CPixelBufferReuse reuse;
        CPixelBuffer first;
        ASSERT_TRUE(first.Allocate(kLarge, KFill::Overwritten));
        EXPECT_TRUE(first.ReadsAsZero()) << "fresh from the kernel";
        const uint8_t* kept = first.Data();
        // Marks the memory, so that handing it out again as if it were fresh would be noticed.
        std::memset(first.Data(), 0xAB, kLarge);
        first.Release();

        CPixelBuffer zeroed, quarter, again;
        // The kept mapping is full of 0xAB, so a buffer that must start at zero gets other memory.
        ASSERT_TRUE(zeroed.Allocate(kLarge, KFill::Zeroed));
        EXPECT_NE(zeroed.Data(), kept);
        EXPECT_EQ(std::count(zeroed.Data(), zeroed.Data() + kLarge, 0), static_cast<std::ptrdiff_t>(kLarge));
        ASSERT_TRUE(quarter.Allocate(kLarge / 4, KFill::Overwritten));
        EXPECT_NE(quarter.Data(), kept) << "would leave most of the kept mapping unused";
        // Slightly smaller than the kept mapping, so it fits without much waste and gets the same
        // address. Its old bytes are still there, hence ReadsAsZero is false.
        ASSERT_TRUE(again.Allocate(kLarge - 4096, KFill::Overwritten));
        EXPECT_EQ(again.Data(), kept);
        EXPECT_FALSE(again.ReadsAsZero());
    }
    CPixelBuffer afterwards;
    ASSERT_TRUE(afterwards.Allocate(kLarge, KFill::Overwritten));
    EXPECT_TRUE(afterwards.ReadsAsZero()) << "nothing is kept once reuse ends";
}

TEST(Picture, PicturesToBeOverwrittenStillHaveCleanRowPadding) {
    // Small buffers come from the heap, where a freed picture's bytes linger; large ones are mapped,
    // and while reuse is on they come back with the bytes of the picture that had them.
    const CPixelBufferReuse reuse;
    // The rows use 303 and 5997 bytes, so they end with padding, which is what this test looks at.
    for (const uint32_t width : {101u, 1999u}) {
        for (int round = 0; round < 3; ++round) {
            {
                // The inner block frees this picture before the next one is created, so its memory
                // can come back with the padding still set to 0xAB.
                CPicture dirty(width, 300, 24);
                std::memset(dirty.GetBits(0), 0xAB, dirty.GetImageSize());
            }
            CPicture picture;
            // The caller promises to overwrite the pixels, which may thus hold old bytes, but it
            // won't write the padding, so Create has to clear that.
            ASSERT_TRUE(picture.Create(width, 300, 24, FORMAT_UNKNOWN, KFill::Overwritten));
            EXPECT_EQ(DirtyPadding(picture), 0u) << width;
            CPicture zeroed(width, 300, 24);
            EXPECT_EQ(std::count(zeroed.GetBits(0), zeroed.GetBits(0) + zeroed.GetImageSize(), 0),
                      static_cast<std::ptrdiff_t>(zeroed.GetImageSize()))
                << width;
        }
    }
}

TEST(Picture, LargeCopiesAreExact) {
    // Large enough to be copied in pieces by several threads, with a piece boundary inside a row.
    CPicture source(2001, 700, 24);
    // The value depends on row and column, so a piece copied to a shifted place gives different
    // bytes.
    for (uint32_t y = 0; y < source.GetHeight(); ++y)
        for (uint32_t i = 0; i < 2001 * 3; ++i) source.GetBits(y)[i] = uint8_t(i * 7 + y * 3);
    const CPicture copy(source);
    ASSERT_EQ(copy.GetImageSize(), source.GetImageSize());
    EXPECT_EQ(std::memcmp(copy.GetBits(0), source.GetBits(0), source.GetImageSize()), 0);
}

TEST(Picture, PixelLimitIsASettingThatAdmitsCameraPictures) {
    EXPECT_EQ(MaxPixels(), kDefaultMaxPixels);
    CPicture picture;
    // Never touched, so it costs no memory.
    EXPECT_TRUE(picture.Create(12000, 12000, 24));
    // The limit itself is still allowed: 101 * 10 = 1010 is refused and 100 * 10 = 1000 is
    // accepted.
    SetMaxPixels(1000);
    EXPECT_FALSE(picture.Create(101, 10, 8));
    EXPECT_NE(std::string(picture.GetLastError()).find("too large"), std::string::npos);
    EXPECT_TRUE(picture.Create(100, 10, 8));
    SetMaxPixels(0);  // ignored
    EXPECT_EQ(MaxPixels(), 1000u);
    // The setting outlives this test, and other tests create pictures of far more than 1000
    // pixels.
    SetMaxPixels(kDefaultMaxPixels);
}

#if !defined(__SANITIZE_ADDRESS__)
namespace {

// Runs in a child process with little address space, so that the allocation really fails.
[[noreturn]] void CreateWithLittleMemory() {
    // 20000 * 10000 pixels of 3 bytes need 600 million bytes, while the limit is 256 MiB. The
    // guard above leaves the test out under AddressSanitizer, which itself reserves far more
    // address space.
    const rlimit limit{size_t{256} << 20, size_t{256} << 20};
    setrlimit(RLIMIT_AS, &limit);
    CPicture picture;
    const bool created = picture.Create(20000, 10000, 24);
    std::fputs(picture.GetLastError(), stderr);
    // Exit code 0 means that Create failed as expected. The reason was printed to stderr, where
    // EXPECT_EXIT looks for its text.
    std::exit(created ? 1 : 0);
}

}  // namespace

TEST(PictureDeathTest, AllocationFailureNamesTheSize) {
    EXPECT_EXIT(CreateWithLittleMemory(), ::testing::ExitedWithCode(0),
                "Not enough memory for a 20000 × 10000 picture");
}
#endif
