/*
 * Works out which worker this process is and which worker takes a given path. ParseShard reads an
 * explicit K/N itself and passes auto to AutoShard, which asks the environment lookup it is given;
 * either way the index ends up below the count or a CUsageError is thrown. ShardOfPath maps a path
 * into the same range, so a worker owns a path when the result equals its index.
 */
#include "batch/shard.h"

#include <charconv>
#include <cstdlib>

#include "batch/usage_error.h"

namespace {

constexpr const char* kOption = "--shard";
constexpr const char* kAuto = "auto";
constexpr const char* kJobIndex = "JOB_COMPLETION_INDEX";
constexpr const char* kSlurmId = "SLURM_ARRAY_TASK_ID";
constexpr const char* kSlurmCount = "SLURM_ARRAY_TASK_COUNT";
constexpr const char* kSlurmMin = "SLURM_ARRAY_TASK_MIN";
constexpr const char* kSlurmStep = "SLURM_ARRAY_TASK_STEP";
constexpr uint64_t kMaxCount = 1000000000;

// The whole text must be digits: from_chars takes no leading space or sign for an unsigned type,
// and stop != end refuses "3x". A number too large for 64 bits is an error and does not wrap.
std::optional<uint64_t> Whole(const std::string& text) {
    uint64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
    return value;
}

uint64_t Count(const std::string& text, const std::string& where) {
    const std::optional<uint64_t> count = Whole(text);
    if (!count || *count < 1 || *count > kMaxCount)
        throw CUsageError(where + ": the number of workers must be a whole number from 1 to " +
                          std::to_string(kMaxCount) + ", not '" + text + "'");
    return *count;
}

// An unset variable reads as empty text and so fails like a malformed one.
uint64_t Variable(const EnvironmentLookup& environment, const std::string& name) {
    const std::string text = environment(name).value_or("");
    const std::optional<uint64_t> value = Whole(text);
    if (!value) throw CUsageError(std::string(kOption) + " auto: " + name + " is '" + text + "', not a whole number");
    return *value;
}

// The Slurm array task's place among the array's tasks, counted from 0.
uint64_t SlurmIndex(const EnvironmentLookup& environment) {
    const uint64_t id = Variable(environment, kSlurmId);
    const uint64_t min = environment(kSlurmMin) ? Variable(environment, kSlurmMin) : 0;
    const uint64_t step = environment(kSlurmStep) ? Variable(environment, kSlurmStep) : 1;
    // id < min is tested before the subtraction, which would wrap, and step == 0 before the
    // remainder, which would divide by zero.
    if (id < min || step == 0 || (id - min) % step != 0)
        throw CUsageError(std::string(kOption) + " auto: " + kSlurmId + " " + std::to_string(id) +
                          " is not a task of an array from " + std::to_string(min) + " in steps of " +
                          std::to_string(step));
    // In an array from 5 in steps of 5, task 15 gives (15 - 5) / 5 = 2, the third worker.
    return (id - min) / step;
}

SShard AutoShard(const std::optional<uint64_t>& givenCount, const EnvironmentLookup& environment) {
    SShard shard;
    // The Job's index wins when the Slurm variables are set too.
    if (environment(kJobIndex)) {
        if (!givenCount)
            throw CUsageError(std::string(kOption) + " auto: " + kJobIndex +
                              " gives this worker's index but not the number of workers; use --shard auto/N with "
                              "N the Job's completions");
        shard.index = Variable(environment, kJobIndex);
        shard.count = *givenCount;
    } else if (environment(kSlurmId)) {
        shard.index = SlurmIndex(environment);
        // A count from auto/N replaces the array's own, which is then not read.
        shard.count = givenCount ? *givenCount : Count(environment(kSlurmCount).value_or(""), kSlurmCount);
    } else {
        throw CUsageError(std::string(kOption) + " auto: neither " + kJobIndex + " (Kubernetes indexed Job) nor " +
                          kSlurmId + " (Slurm array) is set");
    }
    if (shard.index >= shard.count)
        throw CUsageError(std::string(kOption) + " auto: this worker's index " + std::to_string(shard.index) +
                          " is not below the number of workers " + std::to_string(shard.count));
    return shard;
}

}  // namespace

std::optional<std::string> ProcessEnvironment(const std::string& name) {
    // A variable set to nothing is returned as empty text, not as none, so AutoShard treats it as
    // set.
    const char* value = std::getenv(name.c_str());
    if (!value) return std::nullopt;
    return std::string(value);
}

SShard ParseShard(const std::string& text, const EnvironmentLookup& environment) {
    const size_t slash = text.find('/');
    // Without a slash substr gets npos and takes the whole text, so plain "auto" matches below.
    const std::string first = text.substr(0, slash);
    std::optional<uint64_t> count;
    if (slash != std::string::npos) count = Count(text.substr(slash + 1), kOption);
    if (first == kAuto) return AutoShard(count, environment);
    const std::optional<uint64_t> index = Whole(first);
    if (!count || !index)
        throw CUsageError(std::string(kOption) + " takes K/N (worker K of N, K from 0 to N-1), auto or auto/N, not '" +
                          text + "'");
    if (*index >= *count)
        throw CUsageError(std::string(kOption) + " " + text + ": K counts from 0 to N-1, so it must be below " +
                          std::to_string(*count));
    return SShard{*index, *count};
}

// count must not be 0, as it divides the hash; ParseShard lets through only 1 or more.
uint64_t ShardOfPath(const std::string& path, uint64_t count) {
    // 64-bit FNV-1a over the path's bytes, fixed so that every machine splits a list the same way, then a
    // finaliser, since FNV's low bits (which a small count looks at) mix poorly.
    uint64_t hash = 0xcbf29ce484222325ull;
    for (const char c : path) {
        // Plain char is signed on some platforms; without the cast bytes from 0x80 up would be
        // sign-extended there and the workers would disagree.
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ull;
    }
    hash = (hash ^ (hash >> 30)) * 0xBF58476D1CE4E5B9ull;
    hash = (hash ^ (hash >> 27)) * 0x94D049BB133111EBull;
    return (hash ^ (hash >> 31)) % count;
}
