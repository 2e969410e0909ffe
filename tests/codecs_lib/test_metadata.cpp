// EXIF, XMP and colour profiles through the codecs that hold them: written back as read, EXIF
// rewritten for the upright pixels, and nothing written that would be stale or wrong.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "codec_test_support.h"
#include "kit/codecs/codec.h"
#include "kit/colour_profile.h"
#include "kit/metadata.h"
#include "support/metadata_fixtures.h"

namespace {

// A JPEG of the picture with an APP1 EXIF marker put right after its start marker, as cameras write it.
std::vector<uint8_t> JpegWithExif(CPicture picture, const std::vector<uint8_t>& exif) {
    std::vector<uint8_t> jpeg;
    picture.SetMetadata({});
    EXPECT_TRUE(picture.Encode(jpeg, FORMAT_JPG));
    const size_t length = 2 + kExifSignatureSize + exif.size();
    const uint8_t marker[] = {
        0xFF, 0xD8, 0xFF, 0xE1, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length & 0xFF)};
    std::vector<uint8_t> tagged(sizeof marker + kExifSignatureSize + exif.size() + jpeg.size() - 2);
    uint8_t* out = std::copy(std::begin(marker), std::end(marker), tagged.data());
    out = std::copy(kExifSignature, kExifSignature + kExifSignatureSize, out);
    out = std::copy(exif.begin(), exif.end(), out);
    std::copy(jpeg.begin() + 2, jpeg.end(), out);
    return tagged;
}

struct SMetadataFormat {
    int format;
    const char* name;
    bool holdsExif;
    bool writesGrey;  // false: grey pictures are written in colour, where a colour profile fits
};

class MetadataRoundTrip : public ::testing::TestWithParam<SMetadataFormat> {};

TEST_P(MetadataRoundTrip, ExifXmpAndProfileComeBack) {
    CPicture picture = MakePattern(40, 30, 24);
    // The EXIF block names other dimensions: the file must carry the picture's.
    picture.SetMetadata(PhoneMetadata(4000, 3000));
    const CPicture read = RoundTrip(picture, GetParam().format);
    ASSERT_TRUE(read.IsValid());
    const SPictureMetadata& metadata = read.GetMetadata();
    EXPECT_EQ(metadata.xmp, kTestXmp);
    EXPECT_EQ(metadata.icc, DisplayP3Profile());
    if (GetParam().holdsExif) {
        const SExifValues values = ReadExif(metadata.exif);
        EXPECT_EQ(values.make, "Kestrix Test Camera");
        EXPECT_EQ(values.dateTaken, "2024:07:14 10:30:00");
        EXPECT_EQ(values.orientation, 1);
        EXPECT_EQ(values.width, 40u);
        EXPECT_EQ(values.height, 30u);
    } else {
        EXPECT_TRUE(metadata.exif.empty());
    }
}

// A picture turned grey keeps its RGB profile in memory, but its grey file must not claim it.
TEST_P(MetadataRoundTrip, GreyFilesLeaveAColourProfileOut) {
    if (!GetParam().writesGrey) GTEST_SKIP() << GetParam().name << " files are always in colour";
    CPicture picture = MakePattern(16, 16, 8, true);
    picture.SetMetadata({{}, kTestXmp, DisplayP3Profile()});
    const CPicture read = RoundTrip(picture, GetParam().format);
    ASSERT_TRUE(read.IsValid());
    EXPECT_TRUE(read.GetMetadata().icc.empty());
    EXPECT_EQ(read.GetMetadata().xmp, kTestXmp);
}

TEST_P(MetadataRoundTrip, APictureWithoutMetadataWritesNone) {
    CPicture picture = MakePattern(8, 8, 24);
    EXPECT_TRUE(RoundTrip(picture, GetParam().format).GetMetadata().IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Formats, MetadataRoundTrip,
                         ::testing::Values(SMetadataFormat{FORMAT_JPG, "JPEG", true, true},
                                           SMetadataFormat{FORMAT_PNG, "PNG", true, true},
                                           SMetadataFormat{FORMAT_TIF, "TIFF", false, true},
                                           SMetadataFormat{FORMAT_WEBP, "WEBP", true, false},
                                           SMetadataFormat{FORMAT_HEIF, "HEIF", true, false},
                                           SMetadataFormat{FORMAT_AVIF, "AVIF", true, false}),
                         [](const auto& param) { return std::string(param.param.name); });

// A phone's portrait photo: stored landscape with orientation 6. It opens upright and saves with
// orientation 1 and the upright dimensions, so that no viewer turns it twice.
TEST(Metadata, TurnedJpegOpensUprightAndSavesWithOrientationOne) {
    const CPicture stored = MakePattern(32, 16, 24);
    const std::vector<uint8_t> file = JpegWithExif(stored, MakeExif({"Phone", "2024:01:02 03:04:05", 6, 32, 16}));
    CPicture opened;
    ASSERT_TRUE(opened.Decode(file.data(), file.size(), FORMAT_JPG)) << opened.GetLastError();
    EXPECT_EQ(opened.GetWidth(), 16u);
    EXPECT_EQ(opened.GetHeight(), 32u);
    CMemoryFile header(file.data(), file.size());
    SPictureFacts facts;
    std::string error;
    ASSERT_TRUE(ReadPictureFacts(header, FORMAT_JPG, facts, error)) << error;
    EXPECT_EQ(facts, FactsOf(opened));

    const CPicture saved = RoundTrip(opened, FORMAT_JPG);
    EXPECT_EQ(saved.GetWidth(), 16u);
    const SExifValues values = ReadExif(saved.GetMetadata().exif);
    EXPECT_EQ(values.orientation, 1);
    EXPECT_EQ(values.width, 16u);
    EXPECT_EQ(values.height, 32u);
    EXPECT_EQ(values.make, "Phone");
}

// A damaged EXIF block opens the picture all the same and is not written back.
TEST(Metadata, UnreadableExifIsLeftOutOnSave) {
    std::vector<uint8_t> garbage(64, 0xA5);
    garbage[0] = garbage[1] = 'I';
    const std::vector<uint8_t> file = JpegWithExif(MakePattern(8, 8, 24), garbage);
    CPicture opened;
    ASSERT_TRUE(opened.Decode(file.data(), file.size(), FORMAT_JPG)) << opened.GetLastError();
    EXPECT_EQ(opened.GetMetadata().exif, garbage);
    EXPECT_TRUE(RoundTrip(opened, FORMAT_JPG).GetMetadata().exif.empty());
    EXPECT_EQ(ExifOrientation(garbage), 1);
}

TEST(Metadata, ProfilesAreNamedByTheirDescription) {
    EXPECT_EQ(IccProfileDescription(DisplayP3Profile()), "Display P3");
    EXPECT_EQ(IccProfileDescription({}), "");
    EXPECT_EQ(IccProfileDescription(std::vector<uint8_t>(200, 7)), "");
}

// Copies, kit operations and undo-style plane moves all keep the metadata; Destroy drops it.
TEST(Metadata, TravelsWithThePicture) {
    CPicture picture = MakePattern(20, 10, 24);
    picture.SetMetadata(PhoneMetadata(20, 10));
    const SPictureMetadata expected = picture.GetMetadata();
    CPicture copy = picture;
    EXPECT_EQ(copy.GetMetadata(), expected);
    ASSERT_TRUE(copy.Crop(2, 2, 9, 7));
    ASSERT_TRUE(copy.Resample(40, 40));
    ASSERT_TRUE(copy.RotateRight());
    EXPECT_EQ(copy.GetMetadata(), expected);
    CPicture::SPlanes planes = copy.TakePlanes();
    copy.RestorePlanes(std::move(planes));
    EXPECT_EQ(copy.GetMetadata(), expected);
    copy.Destroy();
    EXPECT_TRUE(copy.GetMetadata().IsEmpty());
    EXPECT_EQ(picture.GetMetadata(), expected);
}

}  // namespace
