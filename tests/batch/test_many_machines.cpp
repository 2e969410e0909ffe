// What running on many machines rests on: the split by path, the environments of job runners, and
// report lines that any JSON reader takes.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "batch/command_line.h"
#include "batch/run_report.h"
#include "batch/shard.h"

namespace {

// The lambda captures the map by value, so the lookup owns its variables and can be used after the
// argument is gone. A name missing from the map gives nullopt, while a name set to "" gives an
// empty string; the case kubernetes_not_a_number depends on that difference.
EnvironmentLookup Environment(std::map<std::string, std::string> variables) {
    return [variables](const std::string& name) -> std::optional<std::string> {
        const auto found = variables.find(name);
        if (found == variables.end()) return std::nullopt;
        return found->second;
    };
}

struct SShardCase {
    const char* name;
    std::string text;
    std::map<std::string, std::string> environment;
    // The expected result. The index counts from 0, so the last of 3 workers is 2.
    uint64_t index, count;
};

struct SBadShardCase {
    const char* name;
    std::string text;
    std::map<std::string, std::string> environment;
    std::string message;  // a part of the error
};

}  // namespace

TEST(Shard, ValuesAndEnvironmentsGiveTheWorker) {
    const std::vector<SShardCase> cases = {
        {"first", "0/3", {}, 0, 3},
        {"last", "2/3", {}, 2, 3},
        {"alone", "0/1", {}, 0, 1},
        {"kubernetes", "auto/4", {{"JOB_COMPLETION_INDEX", "3"}}, 3, 4},
        {"slurm", "auto", {{"SLURM_ARRAY_TASK_ID", "2"}, {"SLURM_ARRAY_TASK_COUNT", "5"}}, 2, 5},
        {"slurm_from_one",
         "auto",
         {{"SLURM_ARRAY_TASK_ID", "1"}, {"SLURM_ARRAY_TASK_MIN", "1"}, {"SLURM_ARRAY_TASK_COUNT", "3"}},
         0,
         3},
        {"slurm_in_steps",
         "auto",
         {{"SLURM_ARRAY_TASK_ID", "14"},
          {"SLURM_ARRAY_TASK_MIN", "10"},
          {"SLURM_ARRAY_TASK_STEP", "2"},
          {"SLURM_ARRAY_TASK_COUNT", "4"}},
         2,
         4},
        {"slurm_count_given", "auto/8", {{"SLURM_ARRAY_TASK_ID", "7"}}, 7, 8},
    };
    // An array task's index is its distance from the minimum in steps: for slurm_in_steps (14 -
    // 10) / 2 = 2, and for slurm_from_one 1 - 1 = 0. The plain slurm case sets neither minimum nor
    // step, and its ID 2 is the index as it stands. With auto/8 the count comes from the text, so
    // no count variable is needed.
    for (const SShardCase& c : cases) {
        const SShard shard = ParseShard(c.text, Environment(c.environment));
        EXPECT_EQ(shard.index, c.index) << c.name;
        EXPECT_EQ(shard.count, c.count) << c.name;
    }
}

TEST(Shard, BadValuesAreRefusedWithTheReason) {
    const std::vector<SBadShardCase> cases = {
        {"index_too_big", "3/3", {}, "below 3"},
        {"no_count", "1", {}, "takes K/N"},
        {"zero_workers", "0/0", {}, "from 1 to"},
        {"negative", "-1/3", {}, "takes K/N"},
        {"text", "a/b", {}, "not 'b'"},
        {"trailing", "1/3x", {}, "not '3x'"},
        {"nothing_set", "auto", {}, "neither JOB_COMPLETION_INDEX"},
        {"kubernetes_without_count", "auto", {{"JOB_COMPLETION_INDEX", "0"}}, "auto/N"},
        {"kubernetes_out_of_range", "auto/2", {{"JOB_COMPLETION_INDEX", "2"}}, "not below the number of workers 2"},
        {"kubernetes_not_a_number", "auto/2", {{"JOB_COMPLETION_INDEX", ""}}, "not a whole number"},
        {"slurm_without_count", "auto", {{"SLURM_ARRAY_TASK_ID", "0"}}, "SLURM_ARRAY_TASK_COUNT"},
        {"slurm_below_min",
         "auto",
         {{"SLURM_ARRAY_TASK_ID", "0"}, {"SLURM_ARRAY_TASK_MIN", "1"}, {"SLURM_ARRAY_TASK_COUNT", "2"}},
         "not a task of an array"},
        {"slurm_out_of_range", "auto", {{"SLURM_ARRAY_TASK_ID", "5"}, {"SLURM_ARRAY_TASK_COUNT", "5"}}, "not below"},
    };
    for (const SBadShardCase& c : cases) {
        // ADD_FAILURE is reached only when ParseShard returns. It does not leave the test, so the
        // remaining cases still run. An exception of another type is not caught here and fails the
        // test.
        try {
            ParseShard(c.text, Environment(c.environment));
            ADD_FAILURE() << c.name << " was taken";
        } catch (const CUsageError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << c.name << ": " << error.what();
        }
    }
}

TEST(Shard, SplitIsFixedAndEven) {
    // The split must not change between versions or machines, or workers of one job would disagree.
    EXPECT_EQ(ShardOfPath("photos/0001.jpg", 1000), ShardOfPath(std::string("photos/0001.jpg"), 1000));
    const std::vector<uint64_t> pinned = {ShardOfPath("a.png", 7), ShardOfPath("photos/0001.jpg", 7),
                                          ShardOfPath("", 7)};
    // The comparison above sets the function against itself and would pass after a change of the
    // hash; these literals would not. If two workers of one job split differently, a path could be
    // taken by both or by neither.
    EXPECT_EQ(pinned, (std::vector<uint64_t>{0, 1, 5}));
    // Numbered names (the usual case) spread evenly over a few workers.
    std::vector<int> counts(4);
    // The result is used as an index without a check, so it has to be below the 4 passed in.
    for (int n = 0; n < 4000; ++n) ++counts[ShardOfPath("scan-" + std::to_string(n) + ".tif", 4)];
    // 4000 names over 4 workers make 1000 each, and 900 to 1100 is accepted.
    for (const int count : counts) EXPECT_NEAR(count, 1000, 100);
}

TEST(RunReport, JsonStringsKeepEveryByte) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plain.png", "\"plain.png\""},
        {"a \"quoted\" \\ name", "\"a \\\"quoted\\\" \\\\ name\""},
        {"tab\tline\nreturn\r\x01\x7f", "\"tab\\tline\\nreturn\\u000d\\u0001\\u007f\""},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x96\xbc", "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x96\xbc\""},
        // Latin-1 bytes, a cut sequence, an overlong slash, a UTF-16 surrogate and a code point past U+10FFFF.
        {"caf\xe9", "\"caf\\udce9\""},
        {"\xe2\x82", "\"\\udce2\\udc82\""},
        {"\xc0\xaf", "\"\\udcc0\\udcaf\""},
        {"\xed\xa0\x80", "\"\\udced\\udca0\\udc80\""},
        {"\xf4\x90\x80\x80", "\"\\udcf4\\udc90\\udc80\\udc80\""},
    };
    for (const auto& [bytes, json] : cases) EXPECT_EQ(JsonString(bytes), json) << bytes;
}

TEST(RunReport, LineHoldsEveryField) {
    // An empty error is written as null, not as "". Seconds have three decimals, so 0.25 becomes
    // 0.250. The newline at the end is part of the line.
    EXPECT_EQ(ReportLine({"in.png", "out/in.png", InputStatus::Ok, "", 0.25}),
              "{\"path\":\"in.png\",\"output\":\"out/in.png\",\"status\":\"ok\",\"error\":null,\"seconds\":0.250}\n");
    EXPECT_EQ(
        ReportLine({"x", "y", InputStatus::Failed, "bad \"file\"", 1}),
        "{\"path\":\"x\",\"output\":\"y\",\"status\":\"failed\",\"error\":\"bad \\\"file\\\"\",\"seconds\":1.000}\n");
    EXPECT_NE(ReportLine({"x", "y", InputStatus::Skipped, "", 0}).find("\"status\":\"skipped\""), std::string::npos);
}
