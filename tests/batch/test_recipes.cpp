// Recipes: the file a person writes, lengths relative to the picture, and the real program running,
// listing and refusing them.
#include <sys/stat.h>

#include <sstream>

#include "batch_program.h"
#include "catalogue/profile.h"
#include "catalogue/recipe.h"

namespace {

// An empty profile holds no stored values, so the tests do not depend on the settings of whoever
// runs them.
CSettings DefaultSettings() {
    CSettings settings;
    settings.Read(CProfile(), "/nowhere");
    return settings;
}

// A failed parse marks the test failed and prints the parser's error, but still returns the
// recipe, so callers that index steps check their number first where it matters.
SRecipe Parsed(const std::string& text) {
    SRecipe recipe;
    std::string error;
    EXPECT_TRUE(ParseRecipe(text, "r.recipe", {}, recipe, error)) << error;
    return recipe;
}

// The names the program lists, in its order.
std::vector<std::string> ListedNames(const std::string& listing) {
    // The first word of each line is the name; getline then discards the title after it.
    std::vector<std::string> names;
    std::istringstream lines(listing);
    for (std::string name, rest; lines >> name && std::getline(lines, rest);) names.push_back(name);
    return names;
}

}  // namespace

TEST(Recipe, StepsAreChainOperationsWithQuotesCommentsAndPercentages) {
    // The pieces join into one file. It mixes a Windows line end, blanks around the title,
    // comments before, after and between steps, and both ways of giving a value, "--x=12" and "--x
    // 12" style.
    const SRecipe recipe = Parsed(
        "# a comment before the title\r\n"
        "\n"
        "  title:   Framed and captioned  \n"
        "solid-frame --thickness 2% --x=12 --background #FFFFFF --no-background-image --rounded  # trailing\n"
        "   # an indented comment\n"
        "text-frame --text 'Summer \"24\"' --font \"DejaVu Sans\" --height -5% --colour #102030\n"
        "text-frame --text It\\'s\\ 50%\n");
    EXPECT_EQ(recipe.title, "Framed and captioned");
    ASSERT_EQ(recipe.steps.size(), 3u);
    const SToolStep& frame = recipe.steps[0];
    EXPECT_EQ(frame.operation->name, "solid-frame");
    // A percentage is kept apart from the given values, since it becomes pixels only when a
    // picture is known. The count of 0 below checks that it is not stored in both places.
    EXPECT_EQ(frame.percentages, (std::map<std::string, double>{{"thickness", 2.0}}));
    EXPECT_EQ(std::get<long>(frame.given.at("x")), 12);
    EXPECT_TRUE(std::get<bool>(frame.given.at("rounded")));
    EXPECT_EQ(frame.given.count("thickness"), 0u);
    // Inside single quotes the double quotes are ordinary characters. In the third step, outside
    // quotes, a backslash does the same for the apostrophe and the blank.
    EXPECT_EQ(std::get<std::string>(recipe.steps[1].given.at("text")), "Summer \"24\"");
    EXPECT_EQ(std::get<std::string>(recipe.steps[1].given.at("font")), "DejaVu Sans");
    // The sign is kept: this length may be negative, while the x of a solid frame may not.
    EXPECT_EQ(recipe.steps[1].percentages.at("height"), -5.0);
    // A text may end in a percent sign: only numbers that are not lengths refuse one.
    EXPECT_EQ(std::get<std::string>(recipe.steps[2].given.at("text")), "It's 50%");
}

TEST(Recipe, PercentagesAreOfTheShorterSideRoundedThenHeldInRange) {
    const SRecipe recipe = Parsed(
        "title: t\n"
        "solid-frame --thickness 2% --x 2.5% --y 50%\n"
        "blend-edges --size 0.01%\n"
        "text-frame --height -5%\n");
    const CSettings settings = DefaultSettings();
    // Each row gives a picture size and the pixels expected from 2%, 2.5% and 50%. The first two
    // rows swap width and height and expect the same, which shows that the shorter side counts. In
    // the last row 2% of 20 is 0.4 and rounds to 0.
    const struct {
        uint32_t width, height;
        long thickness, x, y;
    } cases[] = {
        // 2% of 480 is 9.6, 2.5% 12; 50% (240) fits the padding's 300.
        {640, 480, 10, 12, 240},
        {480, 640, 10, 12, 240},
        // 2% of 4000 is 80; 50% is 2000, held at the largest padding, 300.
        {6000, 4000, 80, 100, 300},
        // 2.5% of 20 is 0.5, which rounds away from zero.
        {20, 30, 0, 1, 10},
    };
    for (const auto& c : cases) {
        const std::string name = std::to_string(c.width) + "x" + std::to_string(c.height);
        const CPicture picture(c.width, c.height, 24);
        const CArguments frame = recipe.steps[0].ArgumentsFor(settings, picture);
        EXPECT_EQ(frame.Int("thickness"), c.thickness) << name;
        EXPECT_EQ(frame.Int("x"), c.x) << name;
        EXPECT_EQ(frame.Int("y"), c.y) << name;
        // A length written as a percentage counts as given, although the step does not hold it
        // among its given values.
        EXPECT_TRUE(frame.Given("thickness")) << name;
        // A band that rounds to nothing is the band's narrowest, 1.
        EXPECT_EQ(recipe.steps[1].ArgumentsFor(settings, picture).Int("size"), 1) << name;
    }
    const CPicture large(6000, 4000, 24);
    // 5% of 4000 is 200, and the minus sign survives rounding and the range check.
    EXPECT_EQ(recipe.steps[2].ArgumentsFor(settings, large).Int("height"), -200);
}

TEST(Recipe, OnlyLengthsAreMarkedAsSuch) {
    // Each row must name a tool and parameter that exist, because the lookups are dereferenced
    // directly. Crop shows that the mark belongs to the parameter and not the tool: left takes
    // percentages, right does not.
    for (const auto& [tool, param, length] : std::vector<std::tuple<std::string, std::string, bool>>{
             {"solid-frame", "thickness", true},
             {"drop-shadow", "x", true},
             {"indented-box", "top", true},
             {"split-image", "gap", true},
             {"text-frame", "height", true},
             {"crop", "left", true},
             {"crop", "right", false},
             {"resize", "width", false},
             {"texture", "opacity", false},
             {"rotated-copies", "angle", false},
         })
        EXPECT_EQ(FindTool(tool)->FindParam(param)->length, length) << tool << " --" << param;
}

// One bad recipe a case: the run stops before any picture, names the file, the line and what is
// wrong, and writes nothing.
TEST_F(BatchProgram, BadRecipesAreRefusedNamingTheLineAndWriteNothing) {
    const std::string input = Fixture("in.png", 8, 6);
    // The expected text follows directly after the recipe's path, as in "unknown_tool.recipe:3:
    // unknown tool". Blank lines and comments count towards the line number; faults of the whole
    // file carry no number. The text is a std::string so that the binary case can hold a zero
    // byte, where a C string would end.
    const struct {
        const char* name;
        std::string text;
        std::string says;
    } cases[] = {
        {"unknown_tool", "title: t\nsolid-frame\nsparkle --x 2\n", ":3: unknown tool 'sparkle'"},
        {"unknown_option", "title: t\n\nsolid-frame --radius 2\n", ":3: solid-frame: unknown option '--radius'"},
        {"out_of_range", "title: t\n# c\nsolid-frame --thickness 301\n", ":3: solid-frame: --thickness takes a whole"},
        {"percent_not_a_length", "title: t\ntexture --opacity 5%\n",
         ":2: texture: --opacity is not a length and takes no percentage"},
        {"percent_out_of_range", "title: t\nsolid-frame --x 101%\n", ":2: solid-frame: --x takes a percentage"},
        {"negative_percent", "title: t\nsolid-frame --x -2%\n", ":2: solid-frame: --x takes a percentage"},
        {"bad_colour", "title: t\nsolid-frame --background white\n", ":2: solid-frame: --background takes a colour"},
        {"missing_value", "title: t\nsolid-frame --x\n", ":2: solid-frame: --x needs a value"},
        {"stray_word", "title: t\nsolid-frame 12\n", ":2: solid-frame: unknown option '12'"},
        {"chained", "title: t\nblur + flip\n", ":2: blur: one tool a line"},
        {"open_quote", "title: t\ntext-frame --text 'unclosed\n", ":2: a quote ' is not closed"},
        {"writes_a_file", "title: t\npalette --load a.pal --save /tmp/elsewhere.pal\n",
         ":2: palette: --save writes a file, which a recipe may not do"},
        {"options_that_clash", "title: t\nresize --scale 0.5 --width 9\n", ":2: resize: resize takes one of"},
        {"no_title", "solid-frame --x 2\n", ":1: a recipe starts with its title line"},
        {"empty_title", "title:   \nblur\n", ":1: a recipe starts with its title line"},
        {"title_only", "# nothing\ntitle: t\n", ": no steps"},
        {"empty", "", ": empty"},
        {"blank_and_comments", "\n# only\n\n", ": empty"},
        {"binary", "title: t\nblur\n" + std::string(1, '\0') + "\x01", ": not a recipe: it is not text"},
        {"not_utf8", "title: caf\xE9\nblur\n", ": not a recipe: it is not text"},
        {"huge", "title: t\n" + std::string(kMaxRecipeBytes, '#') + "\nblur\n", ": not a recipe: larger than 64 KB"},
    };
    for (const auto& c : cases) {
        const std::string recipe = Path(std::string(c.name) + ".recipe");
        WriteFile(recipe, c.text);
        const SRun run = Run({"--recipe", recipe, input, "-o", Path("out.png")});
        EXPECT_EQ(run.exitCode, 2) << c.name;
        // Searching for path and message joined together proves that the file, the line and the
        // reason stand next to each other.
        EXPECT_NE(run.err.find(recipe + c.says), std::string::npos) << c.name << ": " << run.err;
        EXPECT_FALSE(std::filesystem::exists(Path("out.png"))) << c.name;
    }
    // Files that are no recipe at all, a FIFO among them, which must not hang the program.
    std::filesystem::create_directory(Path("folder.recipe"));
    // Opening a FIFO for reading normally waits until someone opens it for writing, and nobody
    // does here.
    ASSERT_EQ(mkfifo(Path("fifo.recipe").c_str(), 0600), 0);
    for (const auto& [name, says] : std::vector<std::pair<std::string, std::string>>{
             {"folder.recipe", ": a folder, not a recipe file"},
             {"fifo.recipe", ": not a regular file"},
             {"missing.recipe", ": cannot open the recipe: No such file"},
         }) {
        // The third argument is put in front of the command. If the program hangs, timeout ends it
        // after 20 seconds with a code other than 2, so the test fails instead of waiting forever.
        const SRun run = Run({"--recipe", Path(name), input, "-o", Path("out.png")}, {}, "timeout 20 ");
        EXPECT_EQ(run.exitCode, 2) << name;
        EXPECT_NE(run.err.find(Path(name) + says), std::string::npos) << name << ": " << run.err;
    }
    // A bare word is looked up as a recipe's name and gets a different message from the missing
    // file above, which was given as a path.
    const SRun unknown = Run({"--recipe", "no-such-recipe", input, "-o", Path("out.png")});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_NE(unknown.err.find("no recipe named 'no-such-recipe'"), std::string::npos) << unknown.err;
    EXPECT_FALSE(std::filesystem::exists(Path("out.png")));
}

TEST_F(BatchProgram, ARecipeGivesWhatTheSameChainGivesAndLengthsFollowEachPicture) {
    WriteFile(Path("framed.recipe"),
              "title: framed\n"
              "blend-edges --style random --size 10%\n"
              "solid-frame --x 5% --y 5% --thickness 2% --no-background-image\n");
    const std::vector<std::string> inputs = {Fixture("wide.png", 60, 40), Fixture("tall.png", 40, 60),
                                             Fixture("large.png", 120, 80)};
    // The same two steps twice, once from the file and once as a chain joined by "+", so that
    // every option has to mean the same in both.
    std::vector<std::string> recipeRun = {"--recipe", Path("framed.recipe")};
    std::vector<std::string> chainRun = {
        "blend-edges", "--style", "random", "--size", "10%",         "+",  "solid-frame",
        "--x",         "5%",      "--y",    "5%",     "--thickness", "2%", "--no-background-image"};
    for (const std::string& input : inputs) {
        recipeRun.push_back(input);
        chainRun.push_back(input);
    }
    for (const auto& [args, folder] : {std::pair{recipeRun, "recipe"}, std::pair{chainRun, "chain"}}) {
        std::vector<std::string> all = args;
        // Both runs need the same seed, since the random edge style could otherwise differ and the
        // files are compared byte by byte.
        all.insert(all.end(), {"-d", Path(folder), "--seed", "5", "-j", "2"});
        const SRun run = Run(all);
        ASSERT_EQ(run.exitCode, 0) << run.err;
    }
    for (const std::string name : {"wide.png", "tall.png", "large.png"})
        EXPECT_EQ(ReadFile(Path("recipe/" + name)), ReadFile(Path("chain/" + name))) << name;
    // Padding 5% of the shorter side on each side: 2 pixels of 40, 4 of 80.
    EXPECT_EQ(LoadedPicture(Path("recipe/wide.png")).GetWidth(), 64u);
    // Only the padding adds to the size, 60 + 2 + 2 = 64 here and 120 + 4 + 4 = 128 below; the
    // line's own thickness adds nothing.
    EXPECT_EQ(LoadedPicture(Path("recipe/tall.png")).GetHeight(), 64u);
    EXPECT_EQ(LoadedPicture(Path("recipe/large.png")).GetWidth(), 128u);
}

TEST_F(BatchProgram, ARecipeThatFailsOnOnePictureLeavesItsOutputUnwrittenAndGoesOn) {
    // Cropping from column 30 fails on a picture only 20 wide.
    WriteFile(Path("crop.recipe"), "title: crop\ncrop --left 30\nnegative\n");
    // The failing picture stands in the middle, so c.png shows that the run went on after it.
    const SRun run = Run({"--recipe", Path("crop.recipe"), Fixture("a.png", 40, 8), Fixture("narrow.png", 20, 8),
                          Fixture("c.png", 40, 8), "-d", Path("out"), "--report", Path("report.jsonl")});
    EXPECT_EQ(run.exitCode, 1);
    // The message names the picture and then the step that failed, which tells a reader which line
    // of the recipe to look at.
    EXPECT_NE(run.err.find("narrow.png: crop: "), std::string::npos) << run.err;
    // Columns 30 to 39 of 40 remain, so the width is 10.
    EXPECT_EQ(LoadedPicture(Path("out/a.png")).GetWidth(), 10u);
    EXPECT_EQ(LoadedPicture(Path("out/c.png")).GetWidth(), 10u);
    EXPECT_FALSE(std::filesystem::exists(Path("out/narrow.png")));
    const std::string report = ReadFile(Path("report.jsonl"));
    // A failed picture's record still names the output it would have had, although that file does
    // not exist. The report is searched as raw text, so this also fixes the order of the output
    // and status fields.
    EXPECT_NE(report.find("narrow.png\",\"output\":\"" + Path("out/narrow.png") + "\",\"status\":\"failed\""),
              std::string::npos)
        << report;
}

TEST_F(BatchProgram, UserRecipesAreListedPrintedAndHideBuiltInOnesOfTheirName) {
    const std::string data = Path("data");
    // Recipes of the user are looked for in this folder below XDG_DATA_HOME.
    const std::string folder = data + "/kestrix/recipes";
    std::filesystem::create_directories(folder);
    // Shares its name with a built-in recipe and only inverts the picture, so the two can be told
    // apart by the size of the result.
    const std::string mine = "title: My own gallery black\n# inverted\nnegative\n";
    WriteFile(folder + "/gallery-black.recipe", mine);
    // A picture named in a recipe is found beside it, wherever the program runs.
    WriteFile(folder + "/mine.recipe", "title: Mine\ntexture --texture 'tile one.png' --opacity 50\n");
    // Moved rather than copied, so that the tile exists only beside the recipe and cannot be found
    // in the test's own folder.
    std::filesystem::rename(Fixture("tile one.png", 3, 3), folder + "/tile one.png");
    // Must stay out of the listing: its content resembles a recipe, but its name does not end in
    // .recipe.
    WriteFile(folder + "/notes.txt", "title: not a recipe name\nflip\n");
    // The closing blank separates the assignment from the program when this is put in front of the
    // command.
    const std::string environment = "XDG_DATA_HOME=" + Quoted(data) + " ";

    const SRun builtIn = Run({"recipes"});
    ASSERT_EQ(builtIn.exitCode, 0) << builtIn.err;
    const SRun listed = Run({"recipes"}, {}, environment);
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    std::vector<std::string> expected = ListedNames(builtIn.out);
    // Adds only "mine", at its sorted place; gallery-black takes the place of the built-in entry
    // and makes the list no longer. lower_bound relies on the program listing names in sorted
    // order.
    expected.insert(std::lower_bound(expected.begin(), expected.end(), "mine"), "mine");
    EXPECT_EQ(ListedNames(listed.out), expected);
    EXPECT_NE(listed.out.find("My own gallery black (" + folder + "/gallery-black.recipe)"), std::string::npos)
        << listed.out;

    const SRun printed = Run({"recipes", "gallery-black"}, {}, environment);
    EXPECT_EQ(printed.exitCode, 0);
    // The file is printed as it was written, comment included, and not rebuilt from its parsed
    // steps.
    EXPECT_EQ(printed.out, mine);
    const std::string input = Fixture("in.png", 4, 2);
    ASSERT_EQ(Run({"--recipe", "gallery-black", input, "-o", Path("out.png")}, {}, environment).exitCode, 0);
    // Inverting leaves the width at 4, while a frame would have widened it.
    EXPECT_EQ(LoadedPicture(Path("out.png")).GetWidth(), 4u) << "the user's recipe, not the built-in frame";
    const SRun textured = Run({"--recipe", "mine", input, "-o", Path("textured.png")}, {}, environment);
    EXPECT_EQ(textured.exitCode, 0) << textured.err;

    // A damaged recipe in the folder is named; the others are still listed.
    WriteFile(folder + "/broken.recipe", "title: b\nsparkle\n");
    const SRun withBroken = Run({"recipes"}, {}, environment);
    // One bad file turns the exit code to 1 but does not shorten the list, which still equals the
    // one from before.
    EXPECT_EQ(withBroken.exitCode, 1);
    EXPECT_NE(withBroken.err.find("broken.recipe:2: unknown tool 'sparkle'"), std::string::npos) << withBroken.err;
    EXPECT_EQ(ListedNames(withBroken.out), expected);
}

// Every recipe that comes with the program loads and runs on a small picture, upright and across.
TEST_F(BatchProgram, EveryBuiltInRecipeRunsOnASmallPicture) {
    // The data folder does not exist, so recipes installed by the person running the tests stay
    // out of the list.
    const SRun listed = Run({"recipes"}, {}, "XDG_DATA_HOME=" + Quoted(Path("none")) + " ");
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    const std::vector<std::string> names = ListedNames(listed.out);
    // Without a lower bound an empty listing would pass, as the loop below would check nothing.
    EXPECT_GE(names.size(), 8u);
    const std::string wide = Fixture("wide.png", 48, 32);
    const std::string tall = Fixture("tall.png", 32, 48);
    for (const std::string& name : names) {
        // Each recipe writes into a folder of its own name, since the output names are the same
        // for all of them.
        const SRun run = Run({"--recipe", name, wide, tall, "-d", Path(name), "--seed", "1"});
        EXPECT_EQ(run.exitCode, 0) << name << ": " << run.err;
        for (const char* output : {"/wide.png", "/tall.png"})
            EXPECT_TRUE(LoadedPicture(Path(name) + output).IsValid()) << name << output;
    }
}
