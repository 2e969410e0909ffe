#pragma once
// The one process-wide pseudo-random generator of the effects: integers from 0 to 32767, the same
// sequence on every platform for the same seed. The random effect and blend edges share it, so
// blend edges' reseeding changes what the random effect draws next. Not thread-safe: effects run
// on one thread.
#include <cstddef>
#include <cstdint>
#include <optional>

constexpr int kRandomMax = 32767;

void SeedRandom(uint32_t seed);
// The next integer from 0 to kRandomMax.
int NextRandom();
// The next count integers, as count calls of NextRandom would give them.
void NextRandoms(int* draws, size_t count);
// Moves the sequence on by count draws at once, as if NextRandom had been called count times.
void SkipRandom(uint64_t count);

// Seeds with the current time in seconds, or with the fixed seed when one is set, which makes
// every run that seeds from the clock reproducible (the batch program's --seed).
void SeedRandomFromClock();
void SetFixedRandomSeed(std::optional<uint32_t> seed);
std::optional<uint32_t> FixedRandomSeed();
