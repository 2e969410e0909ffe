// The manual page and the bash completion made at build time: every operation and option of the
// catalogue is in them, and the completion offers what a user at a shell needs.
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "batch/command_line.h"
#include "batch/help.h"
#include "batch_program.h"
#include "catalogue/tools.h"

namespace {

// What the completion offers for a command line whose last word is being written.
std::set<std::string> Complete(const std::vector<std::string>& words, const std::string& folder = ".") {
    std::string array;
    for (const std::string& word : words) array += " " + Quoted(word);
    const std::string script = "cd " + Quoted(folder) + " && source " + Quoted(KESTRIX_BATCH_COMPLETION) +
                               " && COMP_WORDS=(" + array + ") && COMP_CWORD=" + std::to_string(words.size() - 1) +
                               " && _kestrix_batch && printf '%s\\n' \"${COMPREPLY[@]}\"";
    const std::string output = folder + "/completion.txt";
    EXPECT_EQ(std::system(("bash -c " + Quoted(script) + " >" + Quoted(output)).c_str()), 0);
    std::set<std::string> offered;
    std::istringstream in(ReadFile(output));
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) offered.insert(line);
    return offered;
}

std::set<std::string> OperationNames() {
    std::set<std::string> names;
    for (const STool& operation : AllTools()) names.insert(operation.name);
    return names;
}

// The page with roff's minus signs (the dashes of options) as plain dashes.
std::string ManPageText() {
    std::string page = ReadFile(KESTRIX_BATCH_MAN_PAGE);
    for (size_t at = page.find("\\-"); at != std::string::npos; at = page.find("\\-", at)) page.erase(at, 1);
    return page;
}

}  // namespace

TEST(GeneratedManPage, ListsEveryOperationWithItsOptions) {
    const std::string page = ManPageText();
    for (const char* section : {".SH NAME", ".SH SYNOPSIS", ".SH DESCRIPTION", ".SH OPTIONS", ".SH OPERATIONS",
                                ".SH EXIT STATUS", ".SH EXAMPLES", ".SH FILES"})
        EXPECT_NE(page.find(section), std::string::npos) << section;
    for (const SGlobalOption& option : GlobalOptions())
        EXPECT_NE(page.find("\\fB" + std::string(option.name)), std::string::npos) << option.name;
    for (const char* recipes : {"kestrix-batch --recipe NAME|FILE", "kestrix-batch recipes [NAME]", "/recipes"})
        EXPECT_NE(page.find(recipes), std::string::npos) << recipes;
    const std::vector<STool>& operations = AllTools();
    for (size_t n = 0; n < operations.size(); ++n) {
        const size_t start = page.find("\n.SS " + operations[n].name + "\n");
        ASSERT_NE(start, std::string::npos) << operations[n].name;
        const size_t end = n + 1 < operations.size() ? page.find("\n.SS ", start + 1) : page.find("\n.SH ", start);
        const std::string section = page.substr(start, end - start);
        // Each option with its kind and range, as list shows it.
        for (const SParam& param : operations[n].params)
            EXPECT_NE(section.find("\\fB" + OptionForms(param) + "\\fR"), std::string::npos)
                << operations[n].name << " --" << param.name;
    }
    // No line may start with a character roff takes as a request, except the requests themselves.
    std::istringstream lines(page);
    for (std::string line; std::getline(lines, line);) {
        const bool control = !line.empty() && (line[0] == '.' || line[0] == '\'');
        EXPECT_TRUE(!control || (line.size() >= 3 && std::isalpha(static_cast<unsigned char>(line[1])))) << line;
    }
}

TEST(GeneratedCompletion, OffersOperationsOptionsAndPictures) {
    const CTempFolder folder;
    std::set<std::string> first = Complete({"kestrix-batch", ""}, folder.Path());
    for (const char* command : {"info", "list", "recipes", "--recipe", "--help", "--version"})
        EXPECT_EQ(first.erase(command), 1u) << command;
    EXPECT_EQ(first, OperationNames());
    EXPECT_EQ(Complete({"kestrix-batch", "blur", "+", ""}, folder.Path()), OperationNames());
    EXPECT_EQ(Complete({"kestrix-batch", "list", ""}, folder.Path()), OperationNames());

    // An operation's own options, with --no- forms for flags and pictures, and the global options.
    for (const STool& operation : AllTools()) {
        const std::set<std::string> offered = Complete({"kestrix-batch", operation.name, "--"}, folder.Path());
        for (const SParam& param : operation.params) EXPECT_TRUE(offered.count("--" + param.name)) << param.name;
        EXPECT_TRUE(offered.count("--files-from")) << operation.name;
    }
    const STool& frame = *FindTool("solid-frame");
    const std::set<std::string> chained =
        Complete({"kestrix-batch", "blur", "+", "solid-frame", "--no-"}, folder.Path());
    for (const SParam& param : frame.params)
        EXPECT_EQ(chained.count("--no-" + param.name),
                  param.kind == ParamKind::Flag || param.kind == ParamKind::Picture ? 1u : 0u)
            << param.name;

    // Inputs and -o: pictures by extension in any case, and folders; -d only folders.
    for (const char* name : {"a.png", "B.JPG", "with space.tif", "notes.txt"}) std::ofstream(folder / name) << "x";
    std::filesystem::create_directory(folder / "sub");
    const std::set<std::string> pictures = {"a.png", "B.JPG", "with space.tif", "sub"};
    EXPECT_EQ(Complete({"kestrix-batch", "blur", ""}, folder.Path()), pictures);
    EXPECT_EQ(Complete({"kestrix-batch", "blur", "a.png", "-o", ""}, folder.Path()), pictures);
    EXPECT_EQ(Complete({"kestrix-batch", "blur", "a.png", "-d", ""}, folder.Path()), std::set<std::string>{"sub"});
    EXPECT_TRUE(Complete({"kestrix-batch", "blur", "a.png", "--format", ""}, folder.Path()).count("png"));
    EXPECT_TRUE(Complete({"kestrix-batch", "blur", "a.png", "--quality", ""}, folder.Path()).empty());

    // Recipes by the names the program lists (the program completing is the one the test runs).
    const std::set<std::string> recipes = Complete({KESTRIX_BATCH_PROGRAM, "recipes", "gallery-"}, folder.Path());
    EXPECT_TRUE(recipes.count("gallery-black")) << testing::PrintToString(recipes);
    EXPECT_TRUE(Complete({KESTRIX_BATCH_PROGRAM, "--recipe", "web"}, folder.Path()).count("web-ready"));
}
