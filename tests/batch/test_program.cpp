// The real program end to end: chains, a batch with a bad file, size-limited JPEG, every frame of
// a multi-frame file, exit codes and reproducible random pictures.
#include "batch_program.h"
#include "kit/codecs/picture_files.h"
#include "support/gif_bomb.h"
#include "support/metadata_fixtures.h"

namespace {

// RGBQUAD stores blue first, so the arguments, given as red, green, blue, are turned round here.
RGBQUAD Colour(uint8_t r, uint8_t g, uint8_t b) { return RGBQUAD{b, g, r, 0}; }

}  // namespace

TEST_F(BatchProgram, ChainAppliesEveryOperationInOrder) {
    const std::string input = Fixture("in.png", 4, 2);
    const SRun run =
        Run({"negative", "+", "mirror-image", "--horizontal", "--no-vertical", input, "-o", Path("out.png")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    CPicture out = LoadedPicture(Path("out.png"));
    // The horizontal mirror puts the image beside the picture, 4 + 4 = 8 pixels wide. The height
    // stays 2 because of --no-vertical.
    ASSERT_EQ(out.GetWidth(), 8u);
    ASSERT_EQ(out.GetHeight(), 2u);
    // Left half the negative, right half its mirror image.
    EXPECT_EQ(out.GetPixelColor(1, 1, false), Colour(255 - 10, 255 - 20, 55));
    // Column x of the left half reappears at 7 - x: column 1 at 6 here, and column 0 at 7 in the
    // next check.
    EXPECT_EQ(out.GetPixelColor(6, 1, false), Colour(255 - 10, 255 - 20, 55));
    EXPECT_EQ(out.GetPixelColor(7, 0, false), Colour(255, 255, 55));
}

TEST_F(BatchProgram, BadFileIsReportedAndTheOthersAreWritten) {
    const std::string first = Fixture("first.png", 6, 4);
    const std::string second = Fixture("second.png", 6, 4);
    const std::string bad = Path("bad.png");
    std::ofstream(bad) << "not a picture at all";
    const SRun run = Run({"flip", first, bad, second, "-d", Path("out"), "-j", "2"});
    // One failed input makes the exit code 1 even though the other two are written.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("kestrix-batch: " + bad + ": "), std::string::npos) << run.err;
    EXPECT_TRUE(LoadedPicture(Path("out/first.png")).IsValid());
    EXPECT_TRUE(LoadedPicture(Path("out/second.png")).IsValid());
    EXPECT_FALSE(std::filesystem::exists(Path("out/bad.png")));

    // A result that would land on its own input is refused; the input stays as it was.
    const std::string before = ReadFile(first);
    // The output folder is the one that holds the input, so the result would get the input's own
    // name.
    const SRun onto = Run({"flip", first, "-d", m_folder.Path().string()});
    EXPECT_EQ(onto.exitCode, 1);
    EXPECT_EQ(ReadFile(first), before);
    // -o may name the input: that replaces it.
    EXPECT_EQ(Run({"flip", first, "-o", first}).exitCode, 0);
    // Different bytes show that the file was really rewritten, which the exit code alone would
    // not.
    EXPECT_NE(ReadFile(first), before);
}

TEST_F(BatchProgram, UsageErrorsWriteNothing) {
    const std::string input = Fixture("in.png", 4, 4);
    // A rejected option, an unknown operation, and a command line that names no output. Mistakes
    // in the command line give exit code 2, unlike the 1 of an input that fails.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"blur", "--radius", "2", input, "-o", Path("x.png")},
          std::vector<std::string>{"sparkle", input, "-o", Path("x.png")}, std::vector<std::string>{"blur", input}}) {
        const SRun run = Run(args);
        EXPECT_EQ(run.exitCode, 2) << testing::PrintToString(args);
        EXPECT_NE(run.err.find("--help"), std::string::npos);
    }
    EXPECT_FALSE(std::filesystem::exists(Path("x.png")));
    EXPECT_EQ(Run({"--help"}).exitCode, 0);
}

TEST_F(BatchProgram, MessagesSayWhatHappened) {
    std::filesystem::create_directory(Path("adir"));
    // An existing folder, the same with a slash, and a folder that does not exist. In the last
    // case only the slash at the end tells that a folder is meant.
    for (const std::string& folder : {Path("adir"), Path("adir/"), Path("new/")}) {
        const SRun run = Run({"convert", Fixture("in.png", 2, 2), "-o", folder});
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_NE(run.err.find("is a folder; use -d"), std::string::npos) << run.err;
    }
    EXPECT_TRUE(std::filesystem::is_empty(Path("adir")));

    REQUIRE_TESTDATA();
    const std::string drawing = TestPicture("valid/drawing.emf");
    // With -o the format follows from the name out.emf. With -d and no --format it follows from
    // the input, so both runs ask for EMF.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"convert", drawing, "-o", Path("out.emf")},
                                                 std::vector<std::string>{"convert", drawing, "-d", Path("out")}}) {
        const SRun run = Run(args);
        // The command line itself is accepted; it is the input that fails, hence 1 and not 2.
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.err.find("EMF files cannot be written"), std::string::npos) << run.err;
    }
}

TEST_F(BatchProgram, MaxKbKeepsJpegUnderTheLimit) {
    // Noise compresses badly, so the best quality is far above the limit.
    CPicture noisy(300, 300, 24);
    // A fixed start value gives the same noise in each run, so the file sizes below do not vary by
    // chance.
    uint32_t state = 12345;
    for (uint32_t y = 0; y < 300; ++y) {
        uint8_t* row = noisy.GetBits(y);
        // A row is 300 pixels of 3 bytes, 900 in all. The unsigned product wraps modulo 2^32, and
        // the top byte is taken because the low bits of such a generator repeat after a short
        // period.
        for (uint32_t i = 0; i < 900; ++i) row[i] = static_cast<uint8_t>((state = state * 1103515245u + 12345u) >> 24);
    }
    ASSERT_TRUE(SavePicture(noisy, Path("noisy.png"), FORMAT_PNG));
    ASSERT_EQ(Run({"convert", Path("noisy.png"), "-o", Path("full.jpg")}).exitCode, 0);
    const SRun run = Run({"convert", Path("noisy.png"), "-o", Path("small.jpg"), "--max-kb", "30"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The unlimited file has to exceed 30 * 1024 = 30720 bytes, or the next check would hold even
    // if --max-kb did nothing.
    EXPECT_GT(std::filesystem::file_size(Path("full.jpg")), 30u * 1024);
    EXPECT_LE(std::filesystem::file_size(Path("small.jpg")), 30u * 1024);
    EXPECT_TRUE(LoadedPicture(Path("small.jpg")).IsValid());
}

TEST_F(BatchProgram, AllFramesGoToOneFileOrNumberedFiles) {
    std::vector<CPicture> frames;
    for (uint8_t n = 0; n < 3; ++n) {
        frames.emplace_back(5, 4, 8);
        CPicture& frame = frames.back();
        frame.SetGrayPalette();
        // Row 0 is marked with a grey of its own in each frame: 10, 70 and 130. A frame can then
        // be recognised by its colour after the conversion.
        for (uint32_t x = 0; x < 5; ++x) frame.SetPixelIndex(x, 0, static_cast<uint8_t>(60 * n + 10));
    }
    // The addresses are taken only after the last emplace_back, because a growing vector moves its
    // elements and would leave earlier pointers dangling.
    std::vector<CPicture*> pointers{&frames[0], &frames[1], &frames[2]};
    CDiskFile file;
    ASSERT_TRUE(file.Open(Path("anim.gif"), "wb"));
    ASSERT_TRUE(EncodePictures(file, pointers, FORMAT_GIF, true));
    // The file has to be closed before the program reads it, so that no written data is still held
    // in a buffer.
    file.Close();

    ASSERT_EQ(Run({"flip", "--all-frames", Path("anim.gif"), "-o", Path("pages.tif")}).exitCode, 0);
    CPicture third;
    // Frames count from 0, so 2 is the third. It has to be chosen before loading.
    third.SetFrame(2);
    ASSERT_TRUE(LoadPicture(third, Path("pages.tif")));
    EXPECT_EQ(third.GetNumFrames(), 3);
    // Flipped: the marked bottom row is now the top row.
    EXPECT_EQ(third.GetPixelColor(2, 3, false).rgbRed, 130);
    EXPECT_NE(third.GetPixelColor(2, 0, false).rgbRed, 130);

    ASSERT_EQ(Run({"convert", "--all-frames", Path("anim.gif"), "-d", Path("numbered"), "--format", "png"}).exitCode,
              0);
    // The numbers in the names start at 1, although SetFrame counts from 0.
    for (const char* name : {"anim-1.png", "anim-2.png", "anim-3.png"})
        EXPECT_TRUE(LoadedPicture(Path("numbered/") + name).IsValid()) << name;
    // Without the option only the first frame is read.
    ASSERT_EQ(Run({"convert", Path("anim.gif"), "-o", Path("first.gif")}).exitCode, 0);
    // At most 1 rather than exactly 1, so a count of 0 for a file with a single picture passes
    // too.
    EXPECT_LE(LoadedPicture(Path("first.gif")).GetNumFrames(), 1);
}

TEST_F(BatchProgram, AllFramesOfATinyFileWithHugeFramesAreRefused) {
    // Each frame has 36 million pixels and the 24 together 864 million, though the file itself is
    // small.
    const std::vector<uint8_t> bomb = GifBomb(6000, 6000, 24);
    std::ofstream(Path("bomb.gif"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bomb.data()), static_cast<std::streamsize>(bomb.size()));
    const SRun run = Run({"convert", "--all-frames", Path("bomb.gif"), "-o", Path("pages.tif")});
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.err.find("24 frames of 6000 x 6000 pixels are too many"), std::string::npos) << run.err;
    // The refusal has to leave no output behind, not even a file with the first few frames.
    EXPECT_FALSE(std::filesystem::exists(Path("pages.tif")));
}

TEST_F(BatchProgram, SeedMakesRandomPicturesReproducible) {
    const std::string input = Fixture("in.png", 60, 40);
    // Both calls use the same seed and differ only in the output name, so everything else they
    // produce can be compared directly.
    auto runWith = [&](const std::string& seed, const std::string& output) {
        return Run({"blend-edges", "--style", "random", "--no-background-image", "--size", "15", "+", "random", input,
                    "-o", Path(output), "--seed", seed});
    };
    const SRun first = runWith("42", "a.png");
    const SRun again = runWith("42", "b.png");
    // The random effect needs the picture collections beside the program; without them it fails
    // the same way each time.
    EXPECT_EQ(first.exitCode, again.exitCode);
    EXPECT_EQ(first.err, again.err);
    EXPECT_EQ(ReadFile(Path("a.png")), ReadFile(Path("b.png")));

    // The random operation is left out here, so these runs do not need the picture collections and
    // must succeed.
    const SRun blended = Run({"blend-edges", "--style", "random", "--no-background-image", "--size", "15", input, "-o",
                              Path("c.png"), "--seed", "42"});
    const SRun other = Run({"blend-edges", "--style", "random", "--no-background-image", "--size", "15", input, "-o",
                            Path("d.png"), "--seed", "43"});
    ASSERT_EQ(blended.exitCode, 0);
    ASSERT_EQ(other.exitCode, 0);
    // A different seed has to change the picture. Without this check a program that ignored --seed
    // would pass the test.
    EXPECT_NE(ReadFile(Path("c.png")), ReadFile(Path("d.png")));
}

TEST_F(BatchProgram, InfoPrintsOneLinePerFile) {
    const std::string input = Fixture("in.png", 4, 2);
    const SRun run = Run({"info", input, Path("missing.png")});
    EXPECT_EQ(run.exitCode, 1);
    // The whole output is compared, so the missing file must add nothing to it; its message goes
    // to the error stream only. The last three columns tell of the metadata, and "-" stands for no
    // colour profile.
    EXPECT_EQ(run.out, input + "\tPNG\t4\t2\t24\t1\t96x96\t-1\tno\t-\tno\tno\n");
    EXPECT_NE(run.err.find("missing.png"), std::string::npos);
}

TEST_F(BatchProgram, ListAndHelpShowTheValuesAProfileSets) {
    std::ofstream(Path("p.ini")) << "[Vellumcraft]\nm_drop_shadow_x=17\n";
    // The run without a profile shows the built-in value 25, so the 17 below can only come from
    // p.ini.
    const SRun plain = Run({"drop-shadow", "--help"});
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_NE(plain.out.find("horizontal padding (default: 25)"), std::string::npos) << plain.out;
    // The profile has to count both when it follows the list command and when it comes before the
    // operation whose help is asked for.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"list", "drop-shadow", "--profile", Path("p.ini")},
          {"--profile", Path("p.ini"), "drop-shadow", "--help"}}) {
        const SRun run = Run(args);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_NE(run.out.find("horizontal padding (default: 17)"), std::string::npos) << run.out;
    }
}

TEST_F(BatchProgram, PaletteFilesAreAppliedSavedAndListed) {
    // A 4-bit picture whose pixel x holds index x, with a grey palette.
    CPicture indexed(16, 1, 4);
    // Sixteen greys from 0 to 255 lie 255 / 15 = 17 apart, so entry 8 is 136 and entry 15 is 255.
    indexed.SetGrayPalette();
    for (long x = 0; x < 16; ++x) indexed.SetPixelIndex(x, 0, static_cast<uint8_t>(x));
    const std::string input = Path("grey.bmp");
    ASSERT_TRUE(SavePicture(indexed, input, FORMAT_BMP));

    // Eight colours for a sixteen-colour palette: a warning, and entries 0-7 replaced.
    std::string jasc = "JASC-PAL\r\n0100\r\n8\r\n";
    // Entry i becomes red 200 + i, green 0 and blue i: 200 0 0 for the first and 207 0 7 for the
    // eighth. None of these is a grey, so replaced entries stand out from the old ones.
    for (int i = 0; i < 8; ++i) jasc += std::to_string(200 + i) + " 0 " + std::to_string(i) + "\r\n";
    // Binary mode keeps the line ends exactly as they are written in the string.
    std::ofstream(Path("eight.pal"), std::ios::binary) << jasc;
    const SRun load = Run({"palette", "--load", Path("eight.pal"), "--mode", "1", input, "-o", Path("out.bmp")});
    ASSERT_EQ(load.exitCode, 0) << load.err;
    EXPECT_NE(load.err.find("holds 8 colours and the picture 16: the first 8 were read"), std::string::npos)
        << load.err;

    const SRun info = Run({"info", "--palette", Path("out.bmp")});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    // The newline in front ties the entry number to the start of a line; without it, "0 200 0 0 0"
    // could also match the end of a longer number.
    EXPECT_NE(info.out.find("\n0 200 0 0 0\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("\n7 207 0 7 0\n"), std::string::npos) << info.out;
    // Entry 8 is the first one past the eight loaded colours and must still hold its old grey, 8 *
    // 17 = 136.
    EXPECT_NE(info.out.find("\n8 136 136 136 0\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("\n15 255 255 255 0\n"), std::string::npos) << info.out;

    const SRun save = Run({"palette", "--save", Path("saved.pal"), Path("out.bmp"), "-o", Path("same.bmp")});
    ASSERT_EQ(save.exitCode, 0) << save.err;
    // 28 bytes and then 4 for each of the 16 entries, 92 in all. The full palette of the picture
    // is saved, not just the eight colours loaded before.
    EXPECT_EQ(ReadFile(Path("saved.pal")).size(), 28u + 4 * 16);

    // A damaged file fails the input and writes nothing; a picture without a palette is refused.
    std::ofstream(Path("bad.pal"), std::ios::binary) << "JASC-PAL\n0100\n";
    const SRun bad = Run({"palette", "--load", Path("bad.pal"), input, "-o", Path("bad.bmp")});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_NE(bad.err.find("ends before its colour count"), std::string::npos) << bad.err;
    EXPECT_FALSE(std::filesystem::exists(Path("bad.bmp")));
    // The operation is valid but this picture has no palette, so the input fails with 1.
    EXPECT_EQ(Run({"palette", "--save", Path("x.pal"), Fixture("rgb.png", 2, 2), "-o", Path("x.png")}).exitCode, 1);
    // With neither --load nor --save the palette operation has nothing to do, which counts as a
    // usage error.
    EXPECT_EQ(Run({"palette", input, "-o", Path("y.bmp")}).exitCode, 2);
}

TEST_F(BatchProgram, MaxPixelsRefusesLargerPictures) {
    const std::string input = Fixture("in.png", 60, 40);
    // The picture has 60 * 40 = 2400 pixels. A limit of 2399 refuses it and one of 2400 lets it
    // through, so the limit itself is still allowed.
    const SRun refused = Run({"convert", input, "-o", Path("out.png"), "--max-pixels", "2399"});
    EXPECT_NE(refused.exitCode, 0);
    EXPECT_NE(refused.err.find("too large"), std::string::npos) << refused.err;
    EXPECT_FALSE(std::filesystem::exists(Path("out.png")));
    EXPECT_EQ(Run({"convert", input, "-o", Path("out.png"), "--max-pixels", "2400"}).exitCode, 0);
    // Zero is an error and does not mean "no limit".
    EXPECT_NE(Run({"convert", input, "-o", Path("out.png"), "--max-pixels", "0"}).exitCode, 0);
}

// A phone's Display P3 photo keeps its profile, XMP and EXIF (with the new size) through an effect
// and a filter; --strip and the profile setting drop all three; info names what it carries.
TEST_F(BatchProgram, PhotosKeepTheirMetadataUnlessStripped) {
    CPicture photo(24, 16, 24);
    // The EXIF starts with the picture's own size, 24 x 16, so the test can tell later whether it
    // was brought up to date.
    photo.SetMetadata(PhoneMetadata(24, 16));
    const std::string input = Path("phone.jpg");
    ASSERT_TRUE(SavePicture(photo, input, FORMAT_JPG));
    const std::vector<std::string> chain = {
        "solid-frame", "--no-background-image", "--thickness", "2", "--x", "4", "--y", "4", "+", "median"};
    // Runs the shared chain on the photo and loads the result. The extra arguments come last,
    // after the input and output.
    auto decorate = [&](const std::string& output, std::vector<std::string> extra) {
        std::vector<std::string> args = chain;
        args.insert(args.end(), {input, "-o", Path(output)});
        args.insert(args.end(), extra.begin(), extra.end());
        const SRun run = Run(args);
        // EXPECT and not ASSERT, because ASSERT returns without a value and this lambda returns a
        // picture. After a failed run it still goes on to load the output.
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return LoadedPicture(Path(output));
    };

    const CPicture kept = decorate("kept.jpg", {});
    ASSERT_TRUE(kept.IsValid());
    // The frame has to make the picture larger. With an unchanged size, the EXIF checks below
    // would also pass for values that were merely copied.
    ASSERT_GT(kept.GetWidth(), 24u);
    EXPECT_EQ(kept.GetMetadata().icc, DisplayP3Profile());
    EXPECT_EQ(kept.GetMetadata().xmp, kTestXmp);
    const SExifValues exif = ReadExif(kept.GetMetadata().exif);
    EXPECT_EQ(exif.make, "Kestrix Test Camera");
    EXPECT_EQ(exif.width, kept.GetWidth());
    EXPECT_EQ(exif.height, kept.GetHeight());

    EXPECT_TRUE(decorate("stripped.jpg", {"--strip"}).GetMetadata().IsEmpty());
    std::ofstream(Path("private.ini")) << "[Vellumcraft]\nm_strip_metadata=1\n";
    // The setting in the profile works like --strip, although the command line does not name that
    // option.
    EXPECT_TRUE(decorate("private.jpg", {"--profile", Path("private.ini")}).GetMetadata().IsEmpty());

    const SRun info = Run({"info", Path("kept.jpg"), Path("stripped.jpg")});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    // The photo that went through the chain shows its profile by name and "yes" for XMP and EXIF.
    // The stripped one, in the next check, shows "-" and "no" twice.
    EXPECT_NE(info.out.find("\tno\tDisplay P3\tyes\tyes\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("\tno\t-\tno\tno\n"), std::string::npos) << info.out;
}
