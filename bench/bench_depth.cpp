// Lowering a 6000 x 4000 photo-like picture to palette depths: the nearest-colour search must
// not scan the whole palette per pixel.
#include <benchmark/benchmark.h>

#include "photo.h"

namespace {

// args: bits (1 means Dither) and variant: error diffusion off/on, or for Dither 0 Floyd-Steinberg,
// 1 ordered.
void Lower(benchmark::State& state) {
    static const CPicture photo = MakePhoto();
    const auto bits = uint32_t(state.range(0));
    const bool second = state.range(1) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        CPicture picture(photo);
        state.ResumeTiming();
        const bool done = bits == 1 ? picture.Dither(second ? 1 : 0) : picture.DecreaseBpp(bits, second);
        if (!done) state.SkipWithError(picture.GetLastError());
    }
    state.SetItemsProcessed(state.iterations() * int64_t{kPhotoWidth} * kPhotoHeight);
}

}  // namespace

BENCHMARK(Lower)
    ->ArgNames({"bits", "variant"})
    ->Args({8, 0})
    ->Args({8, 1})
    ->Args({4, 0})
    ->Args({4, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
