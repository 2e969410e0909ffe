// The declaration-driven command line: chains, typed option values, the errors that stop a run,
// and the defaults every operation runs with.
#include <gtest/gtest.h>

#include "batch/command_line.h"
#include "catalogue/profile.h"
#include "kit/codecs/picture_files.h"
#include "kit/picture.h"
#include "test_support.h"

namespace {

// The vectors hold only the arguments, with no program name in front. A CUsageError from
// ParseCommandLine passes straight through, which RefusesWhatCannotRun relies on.
SCommandLine Parse(std::vector<std::string> args) { return ParseCommandLine(args); }

// An empty profile makes each setting fall back to its built-in value, so no settings file on the
// machine can sway a test. The program folder still matters: default picture paths are built on
// it.
CSettings DefaultSettings(const std::string& programFolder = "/nowhere") {
    CSettings settings;
    settings.Read(CProfile(), programFolder);
    return settings;
}

// A 24-bit picture with a different colour in every pixel.
CPicture Gradient(uint32_t width, uint32_t height) {
    CPicture picture(width, height, 24);
    // Red depends on x alone and green on y alone. Both wrap at 256, but 7 and 5 are odd, so
    // values repeat only after 256 columns or rows: x = 37 gives 259, stored as 3, which no
    // earlier column has.
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            picture.SetPixelColor(x, y, RGB(static_cast<uint8_t>(x * 7), static_cast<uint8_t>(y * 5), 90));
    return picture;
}

}  // namespace

// One line mixes the forms an option can take: a value after a space, a value after "=", a bare
// flag and a "--no-" form. Each "+" starts a new operation, and options bind to the operation
// before them until the inputs begin. What follows the inputs belongs to the whole run.
TEST(BatchCommandLine, ChainsOperationsWithTypedOptions) {
    const SCommandLine line = Parse({"blur",
                                     "+",
                                     "solid-frame",
                                     "--x",
                                     "5",
                                     "--no-background-image",
                                     "--rounded",
                                     "--border-colour=#FF8000",
                                     "+",
                                     "resize",
                                     "--scale",
                                     "0.5",
                                     "--quality",
                                     "80",
                                     "a.jpg",
                                     "b.png",
                                     "-d",
                                     "out",
                                     "-j",
                                     "2",
                                     "--seed",
                                     "7",
                                     "--all-frames",
                                     "--max-kb",
                                     "2000000",
                                     "--tiff-compression",
                                     "packbits"});
    ASSERT_EQ(line.command, BatchCommand::Run);
    const SBatchOptions& o = line.batch;
    // The checks below index the chain up to 2, so a shorter chain has to end the test here.
    ASSERT_EQ(o.chain.size(), 3u);
    EXPECT_EQ(o.chain[0].operation->name, "blur");
    EXPECT_TRUE(o.chain[0].given.empty());
    const auto& frame = o.chain[1].given;
    // Values are stored under the option's name without the dashes, in the type the option is
    // declared with. std::get throws if the parser stored another type, so these lines check the
    // type as well as the value.
    EXPECT_EQ(std::get<long>(frame.at("x")), 5);
    // The "--no-" form leaves an entry that holds an empty optional. That differs from having no
    // entry, which lets the setting's default picture apply; at() would throw in that case.
    EXPECT_FALSE(std::get<std::optional<std::string>>(frame.at("background-image")).has_value());
    EXPECT_TRUE(std::get<bool>(frame.at("rounded")));
    // FF, 80 and 00 are read as red, green and blue: 255, 128 and 0.
    EXPECT_EQ(std::get<COLORREF>(frame.at("border-colour")), RGB(255, 128, 0));
    // Options that were not typed stay out of the map. CArguments depends on this to know when to
    // fill in a default.
    EXPECT_EQ(frame.count("y"), 0u);
    EXPECT_DOUBLE_EQ(std::get<double>(o.chain[2].given.at("scale")), 0.5);
    EXPECT_EQ(o.inputs, (std::vector<std::string>{"a.jpg", "b.png"}));
    EXPECT_EQ(o.outputFolder, "out");
    EXPECT_EQ(o.quality, 80);
    EXPECT_EQ(o.jobs, 2u);
    EXPECT_EQ(o.seed, 7u);
    EXPECT_TRUE(o.allFrames);
    // The largest value accepted; 2000001 is among the refused lines further down.
    EXPECT_EQ(o.maxKb, 2000000);
    // The name is turned into the number the TIFF format itself uses for PackBits.
    EXPECT_EQ(o.tiffCompression, 32773u);
}

TEST(BatchCommandLine, ARecipeTakesThePlaceOfTheChainWithEveryOption) {
    // Both spellings, with the options in a different order, must give the same result. The empty
    // list from /dev/null adds no inputs, so the two named files remain the only ones.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--profile", "p.ini", "--recipe", "mat", "a.jpg", "b.png", "-d", "out", "-j", "2"},
          std::vector<std::string>{"--recipe=mat", "--files-from", "/dev/null", "a.jpg", "b.png", "--profile=p.ini",
                                   "-j", "2", "-d", "out"}}) {
        const SCommandLine line = Parse(args);
        EXPECT_EQ(line.command, BatchCommand::Run);
        EXPECT_EQ(line.batch.recipe, "mat");
        EXPECT_TRUE(line.batch.chain.empty());
        EXPECT_EQ(line.batch.inputs, (std::vector<std::string>{"a.jpg", "b.png"}));
        EXPECT_EQ(line.batch.outputFolder, "out");
        EXPECT_EQ(line.batch.profile, "p.ini");
        EXPECT_EQ(line.batch.jobs, 2u);
    }
    const SCommandLine listing = Parse({"recipes", "mat"});
    EXPECT_EQ(listing.command, BatchCommand::Recipes);
    EXPECT_EQ(listing.listed, "mat");
    EXPECT_EQ(Parse({"recipes"}).listed, "");
}

TEST(BatchCommandLine, NegativeValuesAndInputsAfterEndOfOptions) {
    // "-1" directly after --top is its value, although it starts with a dash. "-odd.png" counts as
    // an input only because "--" stands before it.
    const SCommandLine line = Parse({"indented-box", "--top", "-1", "-o", "x.png", "--", "-odd.png"});
    EXPECT_EQ(std::get<long>(line.batch.chain[0].given.at("top")), -1);
    EXPECT_EQ(line.batch.inputs, (std::vector<std::string>{"-odd.png"}));
    EXPECT_EQ(line.batch.outputFile, "x.png");
}

TEST(BatchCommandLine, HelpOfAnOperationAndListTakeTheProfileAnywhere) {
    const struct {
        std::vector<std::string> args;
        std::string listed;
        std::optional<std::string> profile;
    } cases[] = {
        {{"palette", "--help"}, "palette", std::nullopt},
        {{"solid-frame", "--x", "3", "--help", "a.jpg"}, "solid-frame", std::nullopt},
        {{"blur", "+", "drop-shadow", "--help"}, "drop-shadow", std::nullopt},
        {{"list", "drop-shadow", "--profile", "p.ini"}, "drop-shadow", "p.ini"},
        {{"list", "--profile=p.ini", "drop-shadow"}, "drop-shadow", "p.ini"},
        {{"--profile", "p.ini", "list", "drop-shadow"}, "drop-shadow", "p.ini"},
        {{"--profile", "p.ini", "drop-shadow", "--help"}, "drop-shadow", "p.ini"},
        {{"list"}, "", std::nullopt},
    };
    // Help turns the line into a List of the operation it follows, so "blur + drop-shadow --help"
    // lists drop-shadow. It also lifts the demands of a run: the solid-frame case has no output
    // and is still accepted. A profile that was not given stays nullopt rather than becoming an
    // empty string.
    for (const auto& c : cases) {
        const SCommandLine line = Parse(c.args);
        EXPECT_EQ(line.command, BatchCommand::List) << testing::PrintToString(c.args);
        EXPECT_EQ(line.listed, c.listed) << testing::PrintToString(c.args);
        EXPECT_EQ(line.batch.profile, c.profile) << testing::PrintToString(c.args);
    }
    // A leading profile before a run counts as it does after the operation.
    const SCommandLine run = Parse({"--profile", "p.ini", "blur", "a.jpg", "-o", "b.jpg"});
    EXPECT_EQ(run.command, BatchCommand::Run);
    EXPECT_EQ(run.batch.profile, "p.ini");
}

// Each row breaks one rule and names a fragment of the message it must cause. Limits are tried
// just outside the range, such as 301 where 300 is the most. The mask row shows that a picture
// option's file is looked for during parsing, before any input is opened.
TEST(BatchCommandLine, RefusesWhatCannotRun) {
    const struct {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"sparkle", "a", "-o", "b"}, "unknown operation 'sparkle'"},
        {{"blur", "--size", "3", "a", "-o", "b"}, "blur takes no options"},
        {{"solid-frame", "--thickness", "301", "a", "-o", "b"}, "from 0 to 300"},
        {{"solid-frame", "--thickness", "ten", "a", "-o", "b"}, "not 'ten'"},
        {{"solid-frame", "--background", "red", "a", "-o", "b"}, "#RRGGBB"},
        {{"solid-frame", "--rounded=1", "a", "-o", "b"}, "takes no value"},
        {{"solid-frame", "--x"}, "--x needs a value"},
        {{"blend-edges", "--style", "wavy", "a", "-o", "b"}, "fade|random|jagged"},
        {{"image-mask", "--mask", "/no/such/mask.jpg", "a", "-o", "b"}, "no picture file"},
        {{"blur", "+"}, "'+' must be followed"},
        {{"blur", "a", "+", "flip", "-o", "b"}, "'+' after the inputs"},
        {{"blur", "a", "--x", "3", "-o", "b"}, "unknown option '--x'"},
        {{"blur", "a", "b", "-o", "c"}, "-o names one output"},
        {{"blur", "a"}, "say where to write"},
        {{"blur", "a", "-o", "b", "-d", "c"}, "cannot be used together"},
        {{"blur", "-o", "b"}, "no input files"},
        {{"resize", "--scale", "0.5", "--width", "10", "a", "-o", "b"}, "one of --scale"},
        {{"blur", "a", "-o", "b", "--format", "wmf"}, "not a format that can be written"},
        {{"blur", "a", "-o", "b", "--quality", "0"}, "from 1 to 100"},
        {{"blur", "a", "-o", "b", "--max-kb", "0"}, "from 1 to 2000000"},
        {{"blur", "a", "-o", "b", "--max-kb", "2000001"}, "from 1 to 2000000"},
        // The fax codings fit black and white only, which a whole batch cannot promise.
        {{"blur", "a", "-o", "b", "--tiff-compression", "g4"}, "none|lzw|deflate|packbits|jpeg, not 'g4'"},
        {{"list", "sparkle"}, "unknown operation"},
        {{"list", "blur", "flip"}, "at most one operation"},
        {{"--profile"}, "--profile needs a value"},
        {{"--profile", "p.ini"}, "no operation given"},
        {{"info"}, "at least one file"},
        {{"solid-frame", "--x", "2.5%%", "a", "-o", "b"}, "takes a percentage of the picture's shorter side"},
        {{"texture", "--opacity", "50%", "a", "-o", "b"}, "--opacity is not a length"},
        {{"--recipe"}, "--recipe needs a recipe"},
        {{"--recipe=", "a", "-o", "b"}, "--recipe needs a recipe"},
        {{"--recipe", "mat", "a"}, "say where to write"},
        {{"--recipe", "mat", "a", "+", "blur", "-o", "b"}, "'+' after the inputs"},
        {{"--recipes", "a", "-o", "b"}, "unknown option '--recipes'"},
        {{"recipes", "a", "b"}, "at most one recipe"},
    };
    for (const auto& c : cases) {
        try {
            // A normal return means the line was accepted, which the next statement reports as a
            // failure. Only CUsageError is caught, so an exception of another type fails the test
            // too.
            Parse(c.args);
            ADD_FAILURE() << "accepted: " << testing::PrintToString(c.args);
        } catch (const CUsageError& error) {
            EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos)
                << testing::PrintToString(c.args) << " said: " << error.what();
        }
    }
}

// Follows a value through its sources: what was given comes first, then the settings, and for some
// options a figure taken from the picture itself.
TEST(BatchArguments, DefaultsComeFromTheSettingsAndThePicture) {
    CProfile profile;
    profile.SetInt(kSettingsSection, "m_frame_x", 7);
    // Zero switches the frame's background picture off, so PictureOf has nothing to return below.
    profile.SetInt(kSettingsSection, "m_frame_img", 0);
    profile.SetInt(kSettingsSection, "m_frame_rounded", 5);
    CSettings settings;
    settings.Read(profile, "/prog");
    const CPicture picture = Gradient(30, 20);

    const STool& frame = *FindTool("solid-frame");
    // The L selects the variant's long member, the type the parser stores for whole numbers.
    const CArguments args(frame.params, {{"y", ParamValue(3L)}}, settings, picture);
    EXPECT_EQ(args.Int("x"), 7);
    EXPECT_EQ(args.Int("y"), 3);
    EXPECT_TRUE(args.Given("y"));
    // x has a value, 7, but it came from the settings. Given reports only what the command line
    // supplied.
    EXPECT_FALSE(args.Given("x"));
    EXPECT_TRUE(args.IsOn("rounded"));  // an int setting of 5 is a flag that is on
    EXPECT_FALSE(args.PictureOf("background-image").has_value());

    const CArguments shadow(FindTool("drop-shadow")->params, {}, settings, picture);
    // The default path starts with the program folder handed to Read, here "/prog".
    EXPECT_EQ(shadow.PictureOf("background-image"), "/prog/img/patterns/bg.jpg");

    const CArguments crop(FindTool("crop")->params, {}, settings, picture);
    // The defaults are the last column and row, not the width and height: 30 x 20 gives 29 and 19.
    EXPECT_EQ(crop.Int("right"), 29);
    EXPECT_EQ(crop.Int("bottom"), 19);
    const CArguments threshold(FindTool("threshold")->params, {}, settings, picture);
    // The default level is the picture's own mean, cut to a whole number.
    EXPECT_EQ(threshold.Int("level"), static_cast<long>(picture.Mean()));
    const CArguments icon(FindTool("icon")->params, {}, settings, picture);
    EXPECT_EQ(icon.Int("size"), 8);
}

// Every declared operation runs with its defaults on palette and colour pictures, so that what an
// operation reads matches what it declares. Picture options get a real file; random needs the
// collections beside the program and is run end to end instead.
TEST(BatchOperations, EveryOperationRunsWithItsDefaults) {
    CTempFolder folder;
    CPicture tile = Gradient(16, 16);
    // Without this file each operation with a picture option would fail for a reason of its own,
    // so the test stops here.
    ASSERT_TRUE(SavePicture(tile, folder / "tile.png", FORMAT_PNG));
    const CSettings settings = DefaultSettings();
    for (const uint32_t bpp : {24u, 4u}) {
        for (const STool& operation : AllTools()) {
            if (operation.name == "random") continue;
            std::map<std::string, ParamValue> given;
            for (const SParam& param : operation.params)
                if (param.kind == ParamKind::Picture)
                    given[param.name] = std::optional<std::string>(folder / "tile.png");
            // Operations change the picture in place, so each one gets a fresh copy and cannot
            // pass its result on to the next.
            CPicture picture = Gradient(40, 30);
            if (bpp < 24) {
                ASSERT_TRUE(picture.DecreaseBpp(bpp, false));
            }
            // Built after the depth is reduced, because some defaults, such as the threshold
            // level, are worked out from the picture the operation will get.
            const CArguments args(operation.params, given, settings, picture);
            SToolInput input{picture, args, settings};
            std::string error;
            // A failure is recorded with the operation's name and depth and the loop goes on, so
            // one run shows all the operations that fail.
            EXPECT_TRUE(operation.run(input, error)) << operation.name << " at " << bpp << " bits: " << error;
            EXPECT_TRUE(picture.IsValid()) << operation.name;
        }
    }
}
