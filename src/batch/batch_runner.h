#pragma once
// Runs the chain of operations over every input, several files at once, and writes the results.
#include <cstdint>

#include "batch/command_line.h"

class CSettings;

// Every input is loaded, changed by the chain and written; a file that fails is reported on standard
// error and the others go on. Returns 0 when every file succeeded, 1 when some failed.
int RunBatch(const SBatchOptions& options, const CSettings& settings);

// The seed the random operation at position step of the chain starts from for the input at position
// input, so that a run's random pictures depend only on the seed and not on which file ran first.
uint32_t StepSeed(uint32_t seed, size_t input, size_t step);
