// What each codec declares about its format holds for what it does: the front ends, the file
// dialogs and the desktop entry take these facts on trust.
#include <cstring>
#include <string>

#include "codec_test_support.h"
#include "kit/codecs/codec.h"
#include "kit/codecs/picture_files.h"
#include "kit/frame_source.h"

namespace {

TEST(FormatFacts, EveryCodecNamesItsPatternsAndMimeTypes) {
    for (const CCodec* codec : AllCodecs()) {
        const std::string patterns = codec->Patterns();
        // Searching backwards from position 0 can match only at the very start, so this is a test
        // for the prefix.
        EXPECT_EQ(patterns.rfind("*.", 0), 0u) << codec->Name();
        EXPECT_TRUE(std::strlen(codec->FilterName()) > 0) << codec->Name();
        // A desktop entry's list: "type/subtype;" after one another.
        const std::string mimes = codec->MimeTypes();
        // Fatal, because back() on an empty string is undefined.
        ASSERT_FALSE(mimes.empty()) << codec->Name();
        EXPECT_EQ(mimes.back(), ';') << codec->Name();
        // Each round starts just after a semicolon. For "image/jpeg;image/pjpeg;" start is 0, then
        // 11, then 23, which is the size and ends the loop.
        for (size_t start = 0; start < mimes.size(); start = mimes.find(';', start) + 1)
            EXPECT_EQ(mimes.compare(start, 6, "image/"), 0) << codec->Name() << ": " << mimes;
    }
    const std::vector<const CCodec*> byFormat = CodecsByFormat();
    ASSERT_EQ(byFormat.size(), AllCodecs().size());
    // Strictly rising numbers also prove that no two codecs claim the same format.
    for (size_t i = 1; i < byFormat.size(); ++i) EXPECT_LT(byFormat[i - 1]->Format(), byFormat[i]->Format());
}

TEST(FormatFacts, WhatACodecSaysItWritesItWrites) {
    for (const CCodec* codec : AllCodecs()) {
        CPicture first = MakePattern(16, 12, 24);
        CPicture second = MakePattern(16, 12, 24);
        std::vector<uint8_t> bytes;
        // Checked in both directions: a codec that declares no encoder has to fail here, not just
        // one that declares it succeed.
        EXPECT_EQ(EncodePicture(first, bytes, codec->Format()), codec->CanEncode()) << codec->Name();

        CMemoryFile file;
        std::string error;
        const bool several =
            EncodePictures(file, std::vector<CPicture*>{&first, &second}, codec->Format(), false, &error);
        // A codec for single pictures must refuse two of them instead of quietly writing the
        // first.
        EXPECT_EQ(several, codec->HoldsSeveralPictures()) << codec->Name() << ": " << error;
        if (!several) continue;
        const std::vector<uint8_t> written = file.TakeData();
        CPicture back;
        ASSERT_TRUE(DecodePicture(back, written.data(), written.size(), codec->Format())) << codec->Name();
        EXPECT_EQ(back.GetNumFrames(), 2) << codec->Name();
    }
}

TEST(FormatFacts, LossyEncodersReadAnUnchosenQualityAsTheDefaultAndCapItAt100) {
    for (const int format : {FORMAT_JPG, FORMAT_WEBP, FORMAT_TIF}) {
        // Builds a fresh picture for each call, so that the quality is the only thing that differs
        // between two results and the bytes can be compared directly.
        auto encoded = [format](uint8_t quality) {
            CPicture picture = MakePattern(24, 16, 24);
            picture.SetJpegQuality(quality);
            picture.SetCodecOption(7);  // TIFF: JPEG compression, which takes the quality
            std::vector<uint8_t> bytes;
            EXPECT_TRUE(EncodePicture(picture, bytes, format)) << picture.GetLastError();
            return bytes;
        };
        EXPECT_EQ(encoded(0), encoded(kDefaultSaveQuality)) << format;
        // Guards the equalities around it: an encoder that ignored the quality would pass both of
        // them.
        EXPECT_NE(encoded(0), encoded(30)) << format;
        EXPECT_EQ(encoded(255), encoded(100)) << format;
    }
    // The front ends fill an unchosen quality from the setting instead.
    EXPECT_EQ(ChosenQuality(0, 60), 60);
    // A quality that was chosen wins over the setting.
    EXPECT_EQ(ChosenQuality(90, 60), 90);
}

}  // namespace
