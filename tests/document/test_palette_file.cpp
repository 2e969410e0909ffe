// Palette files read and written, and an edited palette applied to a document.
#include <cstring>
#include <fstream>
#include <string>

#include "document/picture_commands.h"
#include "kit/palette_file.h"
#include "test_host.h"

namespace {

// Stops at the string's own length rather than at a zero byte, so what the string holds is what
// the reader gets, and an empty string gives an empty file.
std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// A JASC palette of count entries, entry i = (i, 2i, 255 - i), lines ended by eol.
std::string Jasc(int count, const std::string& eol = "\n", int declared = -1) {
    // A negative declared means "write the true count". Passing another number makes the header
    // disagree with the lines below it: Jasc(5, "\n", 16) promises 16 colours and holds 5.
    std::string text = "JASC-PAL" + eol + "0100" + eol + std::to_string(declared < 0 ? count : declared) + eol;
    // Green wraps so that it stays a valid value: entry 200 gives 400 % 256 = 144. Blue needs
    // count to be at most 256, or 255 - i would go below zero.
    for (int i = 0; i < count; ++i)
        text += std::to_string(i) + " " + std::to_string((2 * i) % 256) + " " + std::to_string(255 - i) + eol;
    return text;
}

// A palette of size entries, all (9, 9, 9) with alpha 7, so that what a read leaves alone shows.
std::vector<RGBQUAD> Untouched(size_t size) { return std::vector<RGBQUAD>(size, RGBQUAD{9, 9, 9, 7}); }

RGBQUAD JascEntry(int i, uint8_t alpha = 7) {
    return RGBQUAD{static_cast<uint8_t>(255 - i), static_cast<uint8_t>((2 * i) % 256), static_cast<uint8_t>(i), alpha};
}

// Colours whose four channels differ in step, so a swapped channel or a shifted entry shows in a
// comparison. Entry 15 is blue 45, green 75, red 105, alpha 240. The casts wrap larger products:
// entry 100 has blue 300 - 256 = 44.
std::vector<RGBQUAD> Ramp(size_t size) {
    std::vector<RGBQUAD> palette(size);
    for (size_t i = 0; i < size; ++i)
        palette[i] = RGBQUAD{static_cast<uint8_t>(i * 3), static_cast<uint8_t>(i * 5), static_cast<uint8_t>(i * 7),
                             static_cast<uint8_t>(255 - i)};
    return palette;
}

struct ReadCase {
    const char* name;
    std::vector<uint8_t> file;
    size_t palette_size;
    bool ok;
    // A count that differs from the palette's size is reported here, but the read still succeeds.
    bool mismatch;
    // Compared as a whole text, so it must match the reader's message exactly. Empty for a file
    // that is accepted.
    std::string error;
    // Stays 0 in the RIFF rows, which are compared with the whole ramp instead.
    size_t entries_read;  // JASC entries replaced, from 0 on
};

std::vector<ReadCase> ReadCases() {
    std::vector<uint8_t> riff = EncodeRiffPalette(Ramp(16));
    // Cuts the 4 closing bytes and the last two entries. 80 bytes remain, of which 24 are header,
    // so 14 entries are left where the header still says 16.
    std::vector<uint8_t> riffTruncated(riff.begin(), riff.end() - 12);
    std::vector<uint8_t> riffHuge = riff;
    // Bytes 22 and 23 hold the entry count, low byte first, so this claims 65535 colours while the
    // file holds 16.
    riffHuge[22] = 0xFF;
    riffHuge[23] = 0xFF;
    // Another chunk of odd length, padded to even, before the palette's data chunk.
    std::vector<uint8_t> riffWithInfo = riff;
    // The chunk's length says 3 and leaves out the padding byte. A reader that skips 3 bytes
    // instead of 4 would look for the next chunk one byte too early.
    const uint8_t info[] = {'I', 'N', 'F', 'O', 3, 0, 0, 0, 'a', 'b', 'c', 0};
    // Offset 12 lies just behind the form name, so the new chunk comes before "data" and moves it
    // 12 bytes on.
    riffWithInfo.insert(riffWithInfo.begin() + 12, std::begin(info), std::end(info));
    // The outer length has to grow with the file: 84 + 12 = 96, which still fits in its lowest
    // byte.
    riffWithInfo[4] = static_cast<uint8_t>(riffWithInfo[4] + sizeof info);
    std::vector<uint8_t> riffWave = riff;
    // Everything but the form name stays valid, so the name alone has to cause the refusal.
    std::memcpy(riffWave.data() + 8, "WAVE", 4);
    const std::string endsAfterTwoLines = "The palette file is damaged: it ends before its colour count.";
    const std::string tooFew = "The palette file is damaged: it holds fewer colours than its count says.";
    const std::string badValue = "The palette file is damaged: a colour value is not a number from 0 to 255.";
    // In the huge count row, offset 14 is the count itself: "JASC-PAL" and "0100" with their line
    // ends take 9 + 5 characters. Its 20 digits do not fit in 64 bits, yet the answer must be the
    // same as for 257.
    return {
        {"jasc lf", Bytes(Jasc(16)), 16, true, false, "", 16},
        {"jasc cr lf", Bytes(Jasc(16, "\r\n")), 16, true, false, "", 16},
        {"jasc 256 into 16", Bytes(Jasc(256)), 16, true, true, "", 16},
        {"jasc 8 into 16", Bytes(Jasc(8)), 16, true, true, "", 8},
        {"jasc count above 256", Bytes(Jasc(3, "\n", 257)), 16, false, false, kTooManyColoursText, 0},
        {"jasc huge count", Bytes(Jasc(3, "\n", -1).replace(14, 1, "99999999999999999999")), 16, false, false,
         kTooManyColoursText, 0},
        {"jasc count larger than the file holds", Bytes(Jasc(5, "\n", 16)), 16, false, false, tooFew, 0},
        {"jasc ends after two lines", Bytes("JASC-PAL\n0100\n"), 16, false, false, endsAfterTwoLines, 0},
        {"jasc missing version line", Bytes("JASC-PAL\n"), 16, false, false, endsAfterTwoLines, 0},
        {"jasc negative count", Bytes("JASC-PAL\n0100\n-5\n1 2 3\n"), 1, false, false,
         "The palette file is damaged: its colour count is below zero.", 0},
        {"jasc count not a number", Bytes("JASC-PAL\n0100\nmany\n1 2 3\n"), 1, false, false,
         "The palette file is damaged: its colour count is not a number.", 0},
        {"jasc value above 255", Bytes("JASC-PAL\n0100\n2\n1 2 3\n4 256 6\n"), 2, false, false, badValue, 0},
        {"jasc negative value", Bytes("JASC-PAL\n0100\n1\n1 -2 3\n"), 1, false, false, badValue, 0},
        {"jasc garbage value", Bytes("JASC-PAL\n0100\n1\n1 2 x\n"), 1, false, false, badValue, 0},
        {"riff 16", riff, 16, true, false, "", 0},
        {"riff with a padded chunk before the data", riffWithInfo, 16, true, false, "", 0},
        {"riff truncated", riffTruncated, 16, false, false, tooFew, 0},
        {"riff huge count", riffHuge, 16, false, false, kTooManyColoursText, 0},
        {"riff of another form", riffWave, 16, false, false, kNotAPaletteText, 0},
        {"riff header only", Bytes("RIFF\x14\0\0\0PAL "), 16, false, false, endsAfterTwoLines, 0},
        {"shorter than four bytes", Bytes("JAS"), 16, false, false, kNotAPaletteText, 0},
        {"garbage", Bytes("GIF89a garbage"), 16, false, false, kNotAPaletteText, 0},
        {"empty", {}, 16, false, false, kNotAPaletteText, 0},
    };
}

}  // namespace

// Each row is read into a palette with known contents, which shows both what a read changes and
// what it leaves alone.
TEST(PaletteFile, ReadsOrRefusesEachFile) {
    for (const ReadCase& c : ReadCases()) {
        SCOPED_TRACE(c.name);
        std::vector<RGBQUAD> palette = Untouched(c.palette_size);
        const SPaletteReadResult result = ReadPalette(c.file, palette);
        EXPECT_EQ(result.ok, c.ok);
        EXPECT_EQ(result.count_mismatch, c.mismatch);
        EXPECT_EQ(result.error, c.error);
        // The reader may not store colours as it goes: in "jasc value above 255" the first line is
        // good and the second is not, and even entry 0 must keep its old value.
        if (!c.ok) {
            EXPECT_EQ(palette, Untouched(c.palette_size)) << "a refused file changed the palette";
            continue;
        }
        // Accepted files start with 'R' for RIFF or 'J' for JASC. The empty file has no first
        // byte, but as a refused one it has already left the loop.
        if (c.file[0] == 'R') {
            EXPECT_EQ(palette, Ramp(16));
            continue;
        }
        // JASC colours replace red, green and blue of the entries read; alpha and the rest stay.
        const RGBQUAD untouched{9, 9, 9, 7};
        // With 8 colours into 16, entries 0 to 7 change and 8 to 15 stay. With 256 into 16, the
        // first 16 are used and the rest are dropped.
        for (size_t i = 0; i < palette.size(); ++i)
            EXPECT_EQ(palette[i], i < c.entries_read ? JascEntry(static_cast<int>(i)) : untouched) << i;
    }
}

// The size is 24 bytes of header, 16 entries of 4 bytes and 4 closing bytes: 24 + 64 + 4 = 92.
TEST(PaletteFile, SixteenColoursSaveAsTheDocumentedNinetyTwoBytes) {
    const std::vector<uint8_t> file = EncodeRiffPalette(Ramp(16));
    // Must hold before the checks below, which index the bytes directly.
    ASSERT_EQ(file.size(), 92u);
    // Both lengths count what follows them: 84 = 92 - 8 for the file and 72 = 92 - 20 for the data
    // chunk.
    const uint8_t header[24] = {'R', 'I', 'F', 'F', 84, 0, 0, 0, 'P', 'A', 'L', ' ',
                                'd', 'a', 't', 'a', 72, 0, 0, 0, 0,   3,   16,  0};
    EXPECT_EQ(0, std::memcmp(file.data(), header, sizeof header));
    // Entries as red, green, blue, alpha, and four closing zero bytes.
    const RGBQUAD last = Ramp(16)[15];
    // Entry 15 starts at 24 + 15 * 4 = 84. Red 105 must come first there, although RGBQUAD keeps
    // blue first in memory, so copying the structures as they are would fail.
    EXPECT_EQ(file[24 + 60], last.rgbRed);
    EXPECT_EQ(file[24 + 61], last.rgbGreen);
    EXPECT_EQ(file[24 + 62], last.rgbBlue);
    EXPECT_EQ(file[24 + 63], last.rgbReserved);
    EXPECT_EQ(std::vector<uint8_t>(file.end() - 4, file.end()), std::vector<uint8_t>(4, 0));
}

TEST(PaletteFile, SavedFileReadsBackWithAlpha) {
    CTempFolder folder;
    const std::string path = (folder / "colours.pal");
    // 256 is the size whose count needs its second byte, as its low byte is 0.
    for (const size_t size : {1u, 16u, 256u}) {
        std::string error;
        ASSERT_TRUE(SavePaletteFile(path, Ramp(size), error)) << error;
        std::vector<RGBQUAD> palette = Untouched(size);
        const SPaletteReadResult result = LoadPaletteFile(path, palette);
        ASSERT_TRUE(result.ok) << result.error;
        EXPECT_FALSE(result.count_mismatch);
        EXPECT_EQ(palette, Ramp(size));
    }
}

// The folder "missing" is not there, so the file cannot be created. The wording is left open; the
// test asks for some reason.
TEST(PaletteFile, FailedSaveSaysWhy) {
    CTempFolder folder;
    std::string error;
    EXPECT_FALSE(SavePaletteFile((folder / "missing/colours.pal"), Ramp(4), error));
    EXPECT_FALSE(error.empty());
}

TEST(PaletteFile, UnreadableAndOversizedFilesAreRefused) {
    CTempFolder folder;
    std::vector<RGBQUAD> palette = Untouched(4);
    EXPECT_EQ(LoadPaletteFile((folder / "none.pal"), palette).error, "The palette file cannot be read.");
    const std::string big = (folder / "big.pal");
    // The file begins as a proper palette of four colours, so its size of over 2 MiB has to be the
    // reason for the refusal. The unnamed stream closes at the end of the statement, before the
    // file is loaded.
    std::ofstream(big, std::ios::binary) << Jasc(4) << std::string(2 << 20, ' ');
    EXPECT_EQ(LoadPaletteFile(big, palette).error, "The file is too large to be a palette.");
    EXPECT_EQ(palette, Untouched(4));
}

namespace {

// A 4-bit picture of 4 x 1 pixels with indexes 0..3 and a grey palette.
std::unique_ptr<CPicture> IndexedPicture() {
    auto picture = std::make_unique<CPicture>(4, 1, 4);
    picture->SetGrayPalette();
    for (long x = 0; x < 4; ++x) picture->SetPixelIndex(x, 0, static_cast<uint8_t>(x));
    return picture;
}

class PaletteApplyTest : public DocumentTest {};

}  // namespace

TEST_F(PaletteApplyTest, EachModeIsOneUndoStep) {
    // Entries reversed: index i takes the old colour of 15 - i.
    std::vector<RGBQUAD> reversed(16);
    // Each colour comes from a new picture, so the source palette is the original one throughout.
    for (int i = 0; i < 16; ++i) reversed[i] = IndexedPicture()->GetPaletteColor(static_cast<uint8_t>(15 - i));
    struct Case {
        PaletteLoadMode mode;
        int first_index;  // the index pixel 0 holds afterwards
    };
    // Pixel 0 starts at index 0, whose old colour now sits in entry 15. Matching therefore moves
    // it to 15, and with an exact match there is no error to diffuse.
    for (const Case c : {Case{PaletteLoadMode::MaintainIndexes, 0}, Case{PaletteLoadMode::NearestColour, 15},
                         Case{PaletteLoadMode::ErrorDiffusion, 15}}) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        // A new document for each mode keeps the history level at 1 and the starting indexes the
        // same.
        CPictureDocument& doc = Document(IndexedPicture());
        const RGBQUAD before = doc.GetPicture()->GetPixelColor(0, 0);
        ASSERT_TRUE(ApplyPalette(doc, reversed, c.mode));
        EXPECT_EQ(doc.History().Level(), 1);
        EXPECT_EQ(doc.GetPicture()->GetBpp(), 4u);
        EXPECT_EQ(doc.GetPicture()->GetPaletteColor(0), reversed[0]);
        EXPECT_EQ(doc.GetPicture()->GetPixelIndex(0, 0), c.first_index);
        // Keeping the indexes changes the colours; matching keeps them.
        const RGBQUAD after = doc.GetPicture()->GetPixelColor(0, 0);
        // Kept index 0 now shows the old colour 15, so the colour differs. The two matching modes
        // must give the old colour back.
        EXPECT_EQ(after == before, c.mode != PaletteLoadMode::MaintainIndexes);
        EXPECT_EQ(m_host.m_updates.back().second, HINT_REFIT);
        doc.OnUndo();
        EXPECT_EQ(doc.GetPicture()->GetPaletteColor(0), IndexedPicture()->GetPaletteColor(0));
    }
}

// A 24-bit picture has no palette to replace. The mode checks take the numbers on both sides of
// the accepted range, and its upper end, 3.
TEST(PaletteApply, PictureWithoutPaletteIsRefused) {
    CPicture picture(2, 2, 24);
    EXPECT_FALSE(ApplyPaletteToPicture(picture, Ramp(16), PaletteLoadMode::MaintainIndexes));
    EXPECT_FALSE(IsPaletteLoadMode(0));
    EXPECT_TRUE(IsPaletteLoadMode(3));
    EXPECT_FALSE(IsPaletteLoadMode(4));
}
