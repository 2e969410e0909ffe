// A step written as a recipe line reads back as the same step, whatever its words hold.
#include <gtest/gtest.h>

#include "catalogue/recipe.h"

namespace {

struct SStepCase {
    // Becomes part of the test's name, so it must be unique and made of letters, digits and
    // underscores.
    const char* name;
    const char* tool;
    // Values must have the type the parser produces, such as long for whole numbers, because the
    // variants are compared by type as well as value.
    std::map<std::string, ParamValue> given;
    std::map<std::string, double> percentages;
};

// GoogleTest finds this through the argument's type and prints the case's name instead of its raw
// bytes.
void PrintTo(const SStepCase& c, std::ostream* os) { *os << c.name; }

class StepLines : public ::testing::TestWithParam<SStepCase> {};

TEST_P(StepLines, ReadBackAsTheSameStep) {
    const SStepCase& c = GetParam();
    SToolStep step{FindTool(c.tool), c.given, c.percentages};
    // Stops on a tool name the catalogue lacks, before the step is formatted.
    ASSERT_TRUE(step.operation);
    const std::string line = FormatToolStep(step);
    SRecipe recipe;
    std::string error;
    ASSERT_TRUE(ParseRecipe("title: t\n" + line + "\n", "r.recipe", {}, recipe, error)) << line << "\n" << error;
    ASSERT_EQ(recipe.steps.size(), 1u) << line;
    // Compares pointers: both steps must refer to the same catalogue entry.
    EXPECT_EQ(recipe.steps[0].operation, step.operation) << line;
    EXPECT_EQ(recipe.steps[0].given, step.given) << line;
    EXPECT_EQ(recipe.steps[0].percentages, step.percentages) << line;
}

// The rows cover words that a recipe line could misread: a hash that would start a comment, an
// empty text that would vanish, and a text that looks like an option. An empty optional stands for
// the picture switched off.
INSTANTIATE_TEST_SUITE_P(
    Steps, StepLines,
    ::testing::Values(
        SStepCase{"no_options", "negative", {}, {}},
        SStepCase{"flags_colours_and_no_picture",
                  "solid-frame",
                  {{"x", 4L},
                   {"rounded", true},
                   {"border-colour", RGB(26, 26, 26)},
                   {"background-image", std::optional<std::string>()}},
                  {}},
        SStepCase{"flag_off_and_percentage", "solid-frame", {{"rounded", false}}, {{"thickness", 0.3}, {"y", 6.0}}},
        SStepCase{"choice_by_name", "resize", {{"long-side", 1600L}, {"method", 2L}}, {}},
        SStepCase{"text_with_quote_blank_and_hash",
                  "text-frame",
                  {{"text", std::string("it's # not a comment")}, {"height", -12L}},
                  {}},
        SStepCase{"text_that_is_a_lone_hash", "text-frame", {{"text", std::string("#")}}, {}},
        SStepCase{"empty_text", "text-frame", {{"text", std::string()}}, {}},
        SStepCase{"text_like_an_option", "text-frame", {{"text", std::string("--italic")}}, {}}),
    [](const ::testing::TestParamInfo<SStepCase>& row) { return std::string(row.param.name); });

}  // namespace
