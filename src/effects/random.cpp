#include "effects/random.h"

#include <ctime>

namespace {

// A 64-bit linear congruential generator; its high bits are the well-mixed ones.
constexpr uint64_t kMultiplier = 6364136223846793005ull;
constexpr uint64_t kIncrement = 1442695040888963407ull;

uint64_t g_random_state = 1;
std::optional<uint32_t> g_fixed_seed;

uint64_t Step(uint64_t state) { return state * kMultiplier + kIncrement; }
int Draw(uint64_t state) { return static_cast<int>(state >> 49); }

}  // namespace

void SeedRandom(uint32_t seed) { g_random_state = seed; }

int NextRandom() {
    g_random_state = Step(g_random_state);
    return Draw(g_random_state);
}

// In a local, so that the state is not stored back after every draw.
void NextRandoms(int* draws, size_t count) {
    uint64_t state = g_random_state;
    for (size_t i = 0; i < count; ++i) {
        state = Step(state);
        draws[i] = Draw(state);
    }
    g_random_state = state;
}

void SkipRandom(uint64_t count) {
    // Square-and-multiply on the affine step x -> a·x + c.
    uint64_t multiplier = 1, increment = 0;
    uint64_t stepMultiplier = kMultiplier, stepIncrement = kIncrement;
    for (; count > 0; count >>= 1) {
        if (count & 1) {
            multiplier *= stepMultiplier;
            increment = increment * stepMultiplier + stepIncrement;
        }
        stepIncrement = (stepMultiplier + 1) * stepIncrement;
        stepMultiplier *= stepMultiplier;
    }
    g_random_state = g_random_state * multiplier + increment;
}

void SeedRandomFromClock() { SeedRandom(g_fixed_seed ? *g_fixed_seed : static_cast<uint32_t>(std::time(nullptr))); }

void SetFixedRandomSeed(std::optional<uint32_t> seed) { g_fixed_seed = seed; }

std::optional<uint32_t> FixedRandomSeed() { return g_fixed_seed; }
