#pragma once
// Splitting one list of inputs among N workers that never talk to each other: each worker keeps the
// inputs whose path hashes to its own index, so the split depends only on the path strings, not on
// their order or the machine.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// Worker index (0 to count-1) of count workers.
struct SShard {
    uint64_t index = 0;
    uint64_t count = 1;
};

// The value of an environment variable, none when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(const std::string& name)>;
std::optional<std::string> ProcessEnvironment(const std::string& name);

// "K/N" (K from 0 to N-1), "auto" (index and count from a Slurm array's variables) or "auto/N" (the
// index from JOB_COMPLETION_INDEX of a Kubernetes indexed Job, or from Slurm, and the count N).
// Throws CUsageError with what is wrong.
SShard ParseShard(const std::string& text, const EnvironmentLookup& environment);

// The worker that takes this path, from 0 to count-1.
uint64_t ShardOfPath(const std::string& path, uint64_t count);
