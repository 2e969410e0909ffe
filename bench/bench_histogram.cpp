// The histogram bar's count of a 24-megapixel picture (the 6000 x 4000 photo): one pass over the
// pixels, spread over the cores, for the four tables the bar draws. The palette picture's count goes
// through the indexes.
#include <benchmark/benchmark.h>

#include "document/histogram.h"
#include "kit/picture.h"
#include "photo.h"

namespace {

const CPicture& Photo() {
    static const CPicture picture = MakePhoto();
    return picture;
}

const CPicture& PalettePhoto() {
    static const CPicture picture = [] {
        CPicture reduced = Photo();
        reduced.DecreaseBpp(8, false);
        return reduced;
    }();
    return picture;
}

void Count(benchmark::State& state, const CPicture& picture) {
    for (auto _ : state) {
        const SHistogram counts = CountHistogram(picture);
        benchmark::DoNotOptimize(counts.m_hist_max);
    }
    state.SetItemsProcessed(state.iterations() * int64_t{picture.GetWidth()} * picture.GetHeight());
}

void CountPhoto(benchmark::State& state) { Count(state, Photo()); }
void CountPalettePhoto(benchmark::State& state) { Count(state, PalettePhoto()); }

}  // namespace

BENCHMARK(CountPhoto)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CountPalettePhoto)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
