// Replays saved inputs through the harnesses without the fuzzer, so that an input that once found a
// fault keeps being tried by the ordinary test suite: replay FORMAT PLACE... where each place is a
// file or a folder (searched recursively). A place that does not exist is an error: it is the test
// data or a corpus that went missing.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "harness.h"

namespace {

// Filled while the harnesses' files initialise, before main.
std::map<std::string, HarnessFunction>& Harnesses() {
    static std::map<std::string, HarnessFunction> harnesses;
    return harnesses;
}

std::vector<std::filesystem::path> InputsIn(const std::filesystem::path& place) {
    std::vector<std::filesystem::path> inputs;
    std::error_code error;
    if (std::filesystem::is_regular_file(place, error)) return {place};
    for (const auto& entry : std::filesystem::recursive_directory_iterator(place, error))
        if (entry.is_regular_file()) inputs.push_back(entry.path());
    std::sort(inputs.begin(), inputs.end());
    return inputs;
}

}  // namespace

bool RegisterHarness(const char* format, HarnessFunction harness) {
    Harnesses()[format] = harness;
    return true;
}

int main(int argc, char** argv) {
    const auto harness = argc > 1 ? Harnesses().find(argv[1]) : Harnesses().end();
    if (harness == Harnesses().end()) {
        std::fprintf(stderr, "usage: replay FORMAT PLACE...; the formats:");
        for (const auto& [format, function] : Harnesses()) std::fprintf(stderr, " %s", format.c_str());
        std::fprintf(stderr, "\n");
        return 2;
    }
    size_t replayed = 0;
    for (int i = 2; i < argc; ++i) {
        std::error_code error;
        if (!std::filesystem::exists(argv[i], error)) {
            std::fprintf(stderr, "missing: %s\n", argv[i]);
            return 1;
        }
        for (const std::filesystem::path& input : InputsIn(argv[i])) {
            std::ifstream file(input, std::ios::binary);
            const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
            if (!file.eof() && file.fail()) {
                std::fprintf(stderr, "cannot read %s\n", input.c_str());
                return 1;
            }
            std::printf("%s\n", input.c_str());
            std::fflush(stdout);
            harness->second(bytes.data(), bytes.size());
            ++replayed;
        }
    }
    std::printf("replayed %zu inputs\n", replayed);
    return replayed > 0 ? 0 : 1;
}
