// The real program on many machines: shares of one list written exactly once, re-runs that leave
// written results alone, lists on the standard input, and report lines any JSON reader takes.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>

#include "batch/shard.h"
#include "batch_program.h"
#include "kit/codecs/picture_files.h"

namespace {

// Sets environment variables for the programs a test starts, and removes them again.
class CEnvironment {
public:
    // The last argument, 1, replaces a value that is already set. Programs started through the
    // shell inherit these variables for as long as this object lives.
    explicit CEnvironment(std::map<std::string, std::string> variables) : m_variables(std::move(variables)) {
        for (const auto& [name, value] : m_variables) setenv(name.c_str(), value.c_str(), 1);
    }
    ~CEnvironment() {
        for (const auto& [name, value] : m_variables) unsetenv(name.c_str());
    }
    // A copy would unset the variables when it died, while the first object still needed them.
    CEnvironment(const CEnvironment&) = delete;
    CEnvironment& operator=(const CEnvironment&) = delete;

private:
    // Kept whole because the destructor needs the names to unset.
    std::map<std::string, std::string> m_variables;
};

// One report record after decoding; the output, the seconds and the error's text are checked or
// reduced in the script and not kept.
struct SReportLine {
    std::string path;  // the bytes
    std::string status;
    // True when the record's error is anything but null.
    bool hasError = false;
};

// The report read back by Python's JSON reader, which refuses anything that is not JSON; each path
// turned back into its bytes the way a job runner written in Python would.
std::vector<SReportLine> ReadReport(const std::string& report, const std::string& folder) {
    // Calls within one folder overwrite the same file, so each call reads its result completely
    // before returning.
    const std::string decoded = folder + "/decoded.txt";
    const std::string script =
        "import json, os, sys\n"
        "for line in open(sys.argv[1], 'rb'):\n"
        "    entry = json.loads(line)\n"
        "    assert set(entry) == {'path', 'output', 'status', 'error', 'seconds'}, entry\n"
        "    assert isinstance(entry['seconds'], float)\n"
        "    print(os.fsencode(entry['path']).hex(), entry['status'], entry['error'] is not None)\n";
    // Errors go into the same file as the output, so a Python traceback appears in the failure
    // message below.
    const std::string command =
        "python3 -c " + Quoted(script) + " " + Quoted(report) + " >" + Quoted(decoded) + " 2>&1";
    const int status = std::system(command.c_str());
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function must return
    // one.
    EXPECT_EQ(status, 0) << ReadFile(decoded);
    std::vector<SReportLine> lines;
    std::istringstream in(ReadFile(decoded));
    std::string hex, state, error;
    while (in >> hex >> state >> error) {
        // Python prints a bool as True or False. The path starts empty and is filled in byte by
        // byte below.
        SReportLine line{"", state, error == "True"};
        // Two hex digits make one byte: "2f" is 47, a slash. The cast carries values above 127,
        // such as e9, into a char unchanged as bytes.
        for (size_t n = 0; n + 1 < hex.size(); n += 2)
            line.path += static_cast<char>(std::stoi(hex.substr(n, 2), nullptr, 16));
        lines.push_back(line);
    }
    return lines;
}

// Keeps the nanoseconds, which whole seconds would lose. If stat fails, the test is marked failed
// and the zeroed time is returned.
struct timespec ModificationTime(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return info.st_mtim;
}

}  // namespace

TEST_F(BatchProgram, ThreeWorkersWriteEveryOutputOnceAndARerunSkipsThem) {
    std::ofstream list(Path("list.txt"));
    std::set<std::string> inputs;
    for (int n = 0; n < 30; ++n) {
        const std::string input = Fixture("in " + std::to_string(n) + ".png", 2, 2);
        inputs.insert(input);
        // An extra blank line follows inputs 0, 7, 14, 21 and 28; the counts below hold only if
        // blank lines are not taken as paths.
        list << input << "\n" << (n % 7 == 0 ? "\n" : "");
    }
    // Flushes the list to disk before other processes read it.
    list.close();
    // The same three shares, named three ways: directly, by a Kubernetes indexed Job, and by a Slurm
    // array counted from 1.
    const std::vector<std::map<std::string, std::string>> environments = {
        {},
        {{"JOB_COMPLETION_INDEX", "1"}},
        {{"SLURM_ARRAY_TASK_ID", "3"}, {"SLURM_ARRAY_TASK_MIN", "1"}, {"SLURM_ARRAY_TASK_COUNT", "3"}}};
    // The Job's variable gives an index but no count, so the count is written out as auto/3.
    // Slurm's variables give both: task 3 counted from 1, of 3, is share 2/3.
    const std::vector<std::string> shards = {"0/3", "auto/3", "auto"};
    // The workers run one after another and name the same report, so each must add its lines and
    // keep those already there. An ASSERT in here leaves only the lambda, not the test.
    auto runAll = [&](const std::string& report, bool skipExisting) {
        for (size_t worker = 0; worker < 3; ++worker) {
            // Lives for one turn of the loop, so no worker sees the variables of the one before
            // it.
            const CEnvironment environment(environments[worker]);
            std::vector<std::string> args = {"negative", "--files-from", Path("list.txt"), "-d",        Path("out"),
                                             "--shard",  shards[worker], "--report",       Path(report)};
            if (skipExisting) args.push_back("--skip-existing");
            const SRun run = Run(args);
            ASSERT_EQ(run.exitCode, 0) << shards[worker] << ": " << run.err;
        }
    };
    runAll("first.jsonl", false);

    const std::vector<SReportLine> first = ReadReport(Path("first.jsonl"), m_folder.Path());
    // A multiset keeps repeats. Compared as a set it shows that no input is missing or foreign;
    // its size then shows that none was done twice.
    std::multiset<std::string> written;
    for (const SReportLine& line : first) {
        EXPECT_EQ(line.status, "ok") << line.path;
        written.insert(line.path);
    }
    EXPECT_EQ(std::set<std::string>(written.begin(), written.end()), inputs);
    EXPECT_EQ(written.size(), inputs.size());  // none twice
    std::map<std::string, struct timespec> times;
    for (int n = 0; n < 30; ++n) {
        const std::string output = Path("out/in " + std::to_string(n) + ".png");
        ASSERT_TRUE(LoadedPicture(output).IsValid()) << output;
        times[output] = ModificationTime(output);
    }

    // A report of its own, as the lines of the first run say "ok" and would fail the check for
    // "skipped".
    runAll("again.jsonl", true);
    const std::vector<SReportLine> again = ReadReport(Path("again.jsonl"), m_folder.Path());
    EXPECT_EQ(again.size(), inputs.size());
    for (const SReportLine& line : again) EXPECT_EQ(line.status, "skipped") << line.path;
    for (const auto& [output, time] : times) {
        const struct timespec now = ModificationTime(output);
        // Both parts are compared because the second run can fall within the same second as the
        // first.
        EXPECT_TRUE(now.tv_sec == time.tv_sec && now.tv_nsec == time.tv_nsec) << output << " was written again";
    }
}

TEST_F(BatchProgram, FilesFromStandardInputTakePathsWithBlanks) {
    const std::string spaced = Fixture(" spaced name .png", 3, 2);
    const std::string plain = Fixture("plain.png", 3, 2);
    // The unnamed stream closes at the end of the statement, so the file is complete before the
    // program starts.
    std::ofstream(Path("list.txt")) << spaced << "\n\n" << plain << "\n";
    // The list name "-" stands for standard input, and Run's second argument is the file fed to
    // it. The blanks at both ends of the name must survive reading the list.
    const SRun run = Run({"flip", "--files-from", "-", "-d", Path("out")}, Path("list.txt"));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(LoadedPicture(Path("out/ spaced name .png")).IsValid());
    EXPECT_TRUE(LoadedPicture(Path("out/plain.png")).IsValid());

    // A list of blank lines names no picture, which is refused with 2 instead of passing as a run
    // with nothing to do.
    std::ofstream(Path("empty.txt")) << "\n\n";
    EXPECT_EQ(Run({"flip", "--files-from", Path("empty.txt"), "-d", Path("none")}).exitCode, 2);
    const SRun missing = Run({"flip", "--files-from", Path("nothing.txt"), "-d", Path("none")});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_NE(missing.err.find("cannot open the list"), std::string::npos) << missing.err;
    // Shares count from 0, so three of them are 0, 1 and 2.
    const SRun shard = Run({"flip", plain, "-d", Path("none"), "--shard", "3/3"});
    EXPECT_EQ(shard.exitCode, 2);
    EXPECT_NE(shard.err.find("must be below 3"), std::string::npos) << shard.err;
    // The refused runs must not even create their output folder.
    EXPECT_FALSE(std::filesystem::exists(Path("none")));
}

TEST_F(BatchProgram, ReportNamesFailuresAndOddPathsExactly) {
    // The byte e9 followed by a dot is not valid UTF-8, and the quotes need escaping in JSON, so
    // this name tests both.
    const std::string odd = Fixture("odd \"quote\" caf\xe9.png", 2, 2);
    const std::string bad = Path("bad.png");
    std::ofstream(bad) << "not a picture";
    // Exit code 1 means that some pictures failed while the others were done; 2 is for a run
    // refused as a whole.
    const SRun run = Run({"negative", odd, bad, Path("missing.png"), "-d", Path("out"), "--report", Path("r.jsonl")});
    EXPECT_EQ(run.exitCode, 1);
    std::map<std::string, SReportLine> byPath;
    for (const SReportLine& line : ReadReport(Path("r.jsonl"), m_folder.Path())) byPath[line.path] = line;
    // Three distinct keys show that every path came back and none merged with another. It must
    // hold before the lookups, since operator[] would add an empty entry for an absent path.
    ASSERT_EQ(byPath.size(), 3u);
    EXPECT_EQ(byPath[odd].status, "ok");
    EXPECT_FALSE(byPath[odd].hasError);
    for (const std::string& failed : {bad, Path("missing.png")}) {
        EXPECT_EQ(byPath[failed].status, "failed") << failed;
        EXPECT_TRUE(byPath[failed].hasError) << failed;
    }
    const SRun unwritable = Run({"negative", odd, "-d", Path("out2"), "--report", Path("no/such/folder/r.jsonl")});
    EXPECT_EQ(unwritable.exitCode, 2);
    EXPECT_NE(unwritable.err.find("--report: cannot open"), std::string::npos) << unwritable.err;
}

TEST_F(BatchProgram, InputsOfDifferentWorkersNeverWriteTheSameOutput) {
    // Two inputs of the same name in different folders, taken by different workers.
    std::vector<std::string> sameName;
    for (int n = 0; n < 10; ++n) {
        std::filesystem::create_directory(Path("in" + std::to_string(n)));
        sameName.push_back(Fixture("in" + std::to_string(n) + "/x.png", 2, 2));
    }
    const std::string first = sameName[0];
    // A path's share follows from its text, so the test searches for one that falls in the other
    // share. The first path can never match itself.
    const auto other = std::find_if(sameName.begin(), sameName.end(), [&](const std::string& path) {
        return ShardOfPath(path, 2) != ShardOfPath(first, 2);
    });
    // Stops here when all ten paths fall in one share, as the end iterator must not be
    // dereferenced.
    ASSERT_NE(other, sameName.end());
    // Both workers get both inputs, as they would from a shared list. Exit codes are left
    // unchecked because one of the inputs is meant to fail.
    for (const char* shard : {"0/2", "1/2"})
        Run({"negative", first, *other, "-d", Path("out"), "--shard", shard, "--report", Path("r.jsonl")});
    std::map<std::string, std::string> statuses;
    for (const SReportLine& line : ReadReport(Path("r.jsonl"), m_folder.Path())) statuses[line.path] = line.status;
    // The first path may belong to either share, so the worker holding the other one may run
    // first. The result is still the same: the earlier input wins, not the earlier worker.
    EXPECT_EQ(statuses, (std::map<std::string, std::string>{{first, "ok"}, {*other, "failed"}}));
}

namespace {

// The name goes into the shell command unquoted, so pass plain program names only.
bool OnPath(const std::string& program) {
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// Kills what a daemon's pid file names, if it is still that daemon: the script stops its daemons
// itself, but not when it was killed outright.
void KillLeftDaemon(const std::string& pidFile, const std::string& daemon) {
    const std::string pid = ReadFile(pidFile);
    // Text that is empty or holds anything but digits and line breaks is not taken for a process
    // number, and nothing is killed.
    if (pid.empty() || pid.find_first_not_of("0123456789\n") != std::string::npos) return;
    const std::string number = pid.substr(0, pid.find('\n'));
    // The system may have given the number to another process since, so its command line must
    // still contain the daemon's name.
    if (ReadFile("/proc/" + number + "/cmdline").find(daemon) == std::string::npos) return;
    kill(static_cast<pid_t>(std::stol(number)), SIGKILL);
}

}  // namespace

// A real Slurm cluster of one node on this machine: four array tasks share a list of 40 pictures
// with --shard auto and run a built-in recipe. Every picture is done by exactly one task, every
// output reads back, and the tasks' reports together name the whole list.
TEST_F(BatchProgram, SlurmArrayRunsARecipeOnEveryFileExactlyOnce) {
    for (const char* program : {"munged", "slurmctld", "slurmd", "sbatch", "sinfo"})
        if (!OnPath(program)) GTEST_SKIP() << program << " is not installed (scripts/install-deps.sh installs it)";
    if (geteuid() != 0) GTEST_SKIP() << "slurmd starts jobs only when it runs as root";

    constexpr int kFiles = 40;
    constexpr int kTasks = 4;
    std::filesystem::create_directory(Path("in"));
    // Names relative to the test's folder, exactly as written in the list, because the reports are
    // compared with this text.
    std::multiset<std::string> listed;
    std::string list;
    for (int n = 0; n < kFiles; ++n) {
        // Some names with blanks, and pictures upright and across.
        const std::string name = "in/photo" + std::string(n % 7 == 0 ? " " : "-") + std::to_string(n) + ".png";
        // Widths run from 24 to 28 and heights from 20 to 28: picture 0 is 24x20, picture 8 is
        // 27x28.
        Fixture(name, 24 + n % 5, 20 + n % 9);
        listed.insert(name);
        list += name + "\n";
    }
    WriteFile(Path("list.txt"), list);

    // After 300 seconds the script is asked to stop, and 10 seconds later it is killed.
    const std::string command = "timeout -k 10 300 " + Quoted(KESTRIX_SLURM_ARRAY_SCRIPT) + " " +
                                Quoted(KESTRIX_BATCH_PROGRAM) + " " + Quoted(m_folder.Path()) + " " +
                                std::to_string(kTasks) + " white-mat >" + Quoted(Path("script.txt")) + " 2>&1";
    const int status = std::system(command.c_str());
    // Comes before the check of the status, because a failing ASSERT would return and leave the
    // daemons running.
    for (const auto& [file, daemon] :
         {std::pair{"slurm/slurmctld.pid", "slurmctld"}, std::pair{"slurm/slurmd.pid", "slurmd"},
          std::pair{"slurm/munged.pid", "munged"}})
        KillLeftDaemon(Path(file), daemon);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFile(Path("script.txt"));

    std::multiset<std::string> reported;
    for (int task = 0; task < kTasks; ++task) {
        const std::string report = Path("report-" + std::to_string(task) + ".jsonl");
        ASSERT_TRUE(std::filesystem::exists(report)) << "task " << task << " wrote no report";
        for (const SReportLine& line : ReadReport(report, m_folder.Path())) {
            EXPECT_EQ(line.status, "ok") << line.path;
            reported.insert(line.path);
        }
    }
    // Equal multisets rule out both a picture left out and one done by two tasks.
    EXPECT_EQ(reported, listed);
    for (const std::string& name : listed) {
        const std::string output = Path("out/" + std::filesystem::path(name).filename().string());
        const CPicture picture = LoadedPicture(output);
        ASSERT_TRUE(picture.IsValid()) << output;
        const CPicture input = LoadedPicture(Path(name));
        // A mat adds to the width, so a picture merely copied through would fail here.
        EXPECT_GT(picture.GetWidth(), input.GetWidth()) << output << " has no mat";
    }
}
