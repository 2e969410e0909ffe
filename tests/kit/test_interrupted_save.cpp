// A save interrupted by SIGINT or SIGTERM on a file system without unnamed files leaves neither
// its temporary file nor a changed target behind.
#include <spawn.h>
#include <sys/wait.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "test_support.h"

extern char** environ;

namespace {

// A file that can't be opened reads as empty text, so a target that has vanished fails the
// comparison in the test too.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Runs the child to its end; its wait status.
int RunChild(const std::string& target, const char* signalName) {
    // The argument array needs writable characters, so the texts are copied into strings that live
    // until the child has been started.
    std::string program = INTERRUPTED_SAVE_CHILD;
    std::string targetArgument = target, signalArgument = signalName;
    char* arguments[] = {program.data(), targetArgument.data(), signalArgument.data(), nullptr};
    pid_t child = 0;
    if (posix_spawn(&child, program.c_str(), nullptr, nullptr, arguments, environ) != 0) return -1;
    int status = 0;
    // A signal that reaches this process can interrupt the wait, which is then simply repeated.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    return status;
}

TEST(InterruptedSave, SignalRemovesTheNamedTemporaryFileAndKeepsTheTarget) {
    for (const auto& [signal, name] : {std::pair{SIGINT, "INT"}, std::pair{SIGTERM, "TERM"}}) {
        CTempFolder folder;
        const std::string target = folder / "picture.png";
        // The unnamed stream is closed at the end of this statement, so the old content is on file
        // before the child starts.
        std::ofstream(target, std::ios::binary) << "old picture";
        const int status = RunChild(target, name);
        // The child must die of the signal itself; cleaning up and then exiting normally would not
        // pass.
        ASSERT_TRUE(WIFSIGNALED(status)) << name << ": exit status " << WEXITSTATUS(status)
                                         << " (3: no named temporary file was written, 4: the signal did not end it)";
        EXPECT_EQ(WTERMSIG(status), signal) << name;
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
            left.push_back(entry.path().filename().string());
        // Exactly one entry may remain, so a leftover temporary file of whatever name is noticed.
        EXPECT_EQ(left, std::vector<std::string>{"picture.png"}) << name;
        EXPECT_EQ(ReadText(target), "old picture") << name;
    }
}

}  // namespace
