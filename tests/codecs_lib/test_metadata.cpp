// EXIF, XMP and colour profiles through the codecs that hold them: written back as read, EXIF
// rewritten for the upright pixels, and nothing written that would be stale or wrong.
#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "codec_test_support.h"
#include "kit/codecs/codec.h"
#include "kit/codecs/picture_files.h"
#include "kit/colour_profile.h"
#include "kit/metadata.h"
#include "support/metadata_fixtures.h"

namespace {

// A JPEG of the picture with an APP1 EXIF marker put right after its start marker, as cameras write it.
std::vector<uint8_t> JpegWithExif(CPicture picture, const std::vector<uint8_t>& exif) {
    std::vector<uint8_t> jpeg;
    picture.SetMetadata({});
    EXPECT_TRUE(EncodePicture(picture, jpeg, FORMAT_JPG));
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
                                           SMetadataFormat{FORMAT_TIF, "TIFF", true, true},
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
    ASSERT_TRUE(DecodePicture(opened, file.data(), file.size(), FORMAT_JPG)) << opened.GetLastError();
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

std::vector<uint8_t> LittleEndian(std::initializer_list<uint32_t> numbers, size_t size) {
    std::vector<uint8_t> bytes;
    for (const uint32_t number : numbers)
        for (size_t i = 0; i < size; ++i) bytes.push_back(static_cast<uint8_t>(number >> (8 * i)));
    return bytes;
}

std::vector<uint8_t> Text(const std::string& text) { return {text.c_str(), text.c_str() + text.size() + 1}; }

// TIFF keeps EXIF as fields of its own, converted one by one and typed by libtiff: texts, counts,
// signed and unsigned fractions (held as floating point there), byte strings and the GPS directory,
// on every page of a multi-page file.
TEST(Metadata, TiffPagesKeepEveryKindOfExifField) {
    using enum KExifDirectory;
    std::vector<CPicture> pages;
    std::vector<std::vector<SExifField>> written;
    for (uint32_t page = 0; page < 2; ++page) {
        written.push_back({
            {kPicture, 0x010F, 2, Text("Camera " + std::to_string(page))},         // Make
            {kPicture, 0x8298, 2, Text("Someone")},                                // Copyright
            {kExif, 0x829A, 5, LittleEndian({1, 250}, 4)},                         // ExposureTime
            {kExif, 0x829D, 5, LittleEndian({14, 5}, 4)},                          // FNumber
            {kExif, 0x8827, 3, LittleEndian({200 + page}, 2)},                     // ISO speed
            {kExif, 0x9000, 7, {'0', '2', '3', '2'}},                              // ExifVersion
            {kExif, 0x9204, 10, LittleEndian({static_cast<uint32_t>(-1), 3}, 4)},  // ExposureBias
            {kGps, 0x0000, 1, {2, 3, 0, 0}},                                       // GPSVersionID
            {kGps, 0x0001, 2, Text("N")},                                          // GPSLatitudeRef
            {kGps, 0x0002, 5, LittleEndian({51, 1, 30, 1, 1317, 50}, 4)},          // GPSLatitude
            {kGps, 0x0005, 1, {1}},                                                // GPSAltitudeRef
        });
        pages.push_back(MakePattern(24 + page, 16, 24));
        pages.back().SetMetadata({ExifFromFields(written.back()), {}, {}});
    }
    std::vector<CPicture*> frames{&pages[0], &pages[1]};
    CMemoryFile file;
    std::string error;
    ASSERT_TRUE(EncodePictures(file, frames, FORMAT_TIF, false, &error)) << error;
    const std::vector<uint8_t> bytes = file.TakeData();
    for (uint32_t page = 0; page < 2; ++page) {
        CPicture read;
        read.SetFrame(page);
        ASSERT_TRUE(DecodePicture(read, bytes.data(), bytes.size(), FORMAT_TIF)) << read.GetLastError();
        EXPECT_TRUE(SameColours(pages[page], read));
        const std::vector<SExifField> fields = ExifFields(read.GetMetadata().exif);
        for (const SExifField& field : written[page])
            EXPECT_NE(std::find(fields.begin(), fields.end(), field), fields.end())
                << "page " << page << ", tag " << field.tag;
        EXPECT_EQ(ReadExif(read.GetMetadata().exif).orientation, 1);
    }
}

// Cameras write EXIF in either byte order; its fields read the same.
TEST(Metadata, ExifFieldsReadTheSameInEitherByteOrder) {
    const std::vector<SExifField> fields{
        {KExifDirectory::kExif, 0x8827, 3, LittleEndian({400}, 2)},
        {KExifDirectory::kExif, 0x9204, 10, LittleEndian({static_cast<uint32_t>(-2), 3}, 4)},
        {KExifDirectory::kGps, 0x0002, 5, LittleEndian({51, 1, 30, 1, 1317, 50}, 4)},
    };
    const std::vector<uint8_t> intel = ExifFromFields(fields);
    std::vector<uint8_t> signedBlock(kExifSignature, kExifSignature + kExifSignatureSize);
    signedBlock.insert(signedBlock.end(), intel.begin(), intel.end());
    ExifData* data = exif_data_new();
    ASSERT_NE(data, nullptr);
    exif_data_unset_option(data, EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_load_data(data, signedBlock.data(), static_cast<unsigned>(signedBlock.size()));
    exif_data_set_byte_order(data, EXIF_BYTE_ORDER_MOTOROLA);
    unsigned char* saved = nullptr;
    unsigned int size = 0;
    exif_data_save_data(data, &saved, &size);
    const std::vector<uint8_t> motorola(saved + kExifSignatureSize, saved + size);
    std::free(saved);
    exif_data_unref(data);
    ASSERT_EQ(motorola[0], 'M');
    EXPECT_EQ(ExifFields(motorola), fields);
}

// A damaged EXIF block opens the picture all the same and is not written back.
TEST(Metadata, UnreadableExifIsLeftOutOnSave) {
    std::vector<uint8_t> garbage(64, 0xA5);
    garbage[0] = garbage[1] = 'I';
    const std::vector<uint8_t> file = JpegWithExif(MakePattern(8, 8, 24), garbage);
    CPicture opened;
    ASSERT_TRUE(DecodePicture(opened, file.data(), file.size(), FORMAT_JPG)) << opened.GetLastError();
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
