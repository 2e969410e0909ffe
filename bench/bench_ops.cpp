// The kit's geometry, colour and filter operations on the 6000 x 4000 photo-like picture, beside a
// plain memory copy of its pixels. `bench_ops --write-picture=FILE` writes the picture as a BMP
// file instead, so that bench/ops.sh can give other tools the very same pixels.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kit/codecs/picture_files.h"
#include "kit/picture.h"
#include "photo.h"

namespace {

constexpr uint32_t kWidth = kPhotoWidth, kHeight = kPhotoHeight;

// The picture is built on the first call and kept for the rest of the run, so that every benchmark
// and the file writer work from the same pixels.
const CPicture& Photo() {
    static const CPicture picture = MakePhoto();
    return picture;
}

// Times operation on a fresh copy of the photo each round; the copying is not timed.
template <typename Operation>
void Run(benchmark::State& state, Operation operation) {
    // The operations change the picture in place, so each round has to start from a new copy;
    // otherwise Resample would meet an already resized picture in its second round. The first call
    // of Photo also falls in the paused stretch, which keeps the making of the picture out of the
    // times.
    CPicture picture;
    for (auto _ : state) {
        state.PauseTiming();
        picture = Photo();
        state.ResumeTiming();
        if (!operation(picture)) state.SkipWithError(picture.GetLastError());
        benchmark::DoNotOptimize(picture.GetBits(0));
    }
    // Items are pixels of the source photo, 24,000,000 a round, even where the result is smaller,
    // as with the half-size resamples.
    state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * kHeight);
}

void MemoryCopy(benchmark::State& state) {
    const CPicture& photo = Photo();
    std::vector<uint8_t> copy(photo.GetImageSize());
    for (auto _ : state) {
        // One block copy covers the whole picture, as its rows lie one after another from row 0:
        // 18,000 bytes a row, 72,000,000 in all.
        std::memcpy(copy.data(), photo.GetBits(0), copy.size());
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * kHeight);
}

// The weights add up to 52 (rows of 4, 12, 20, 12 and 4), the number FilterGaussian5 passes along
// with them; change both together.
const long kGaussian5[] = {0, 1, 2, 1, 0, 1, 3, 4, 3, 1, 2, 4, 8, 4, 2, 1, 3, 4, 3, 1, 0, 1, 2, 1, 0};

void ResampleBilinearHalf(benchmark::State& s) {
    Run(s, [](CPicture& p) { return p.Resample(kWidth / 2, kHeight / 2, 0); });
}
void ResampleBicubicHalf(benchmark::State& s) {
    Run(s, [](CPicture& p) { return p.Resample(kWidth / 2, kHeight / 2, 2); });
}
void Rotate(benchmark::State& s) {
    Run(s, [](CPicture& p) { return p.Rotate(12.345f); });
}
void FilterGaussian5(benchmark::State& s) {
    Run(s, [](CPicture& p) { return p.Filter(kGaussian5, 5, 52, 0); });
}
void Median3(benchmark::State& s) {
    Run(s, [](CPicture& p) { return p.Median(3); });
}
void GrayScale(benchmark::State& s) {
    Run(s, [](CPicture& p) { return p.GrayScale(); });
}
void Negative(benchmark::State& s) {
    Run(s, [](CPicture& p) { return p.Negative(); });
}
void HistogramEqualize(benchmark::State& s) {
    Run(s, [](CPicture& p) { return p.HistogramEqualize(); });
}

}  // namespace

// Wall-clock time is what counts here, because the default, the CPU time of the main thread, would
// leave out work done on other threads.
BENCHMARK(MemoryCopy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ResampleBilinearHalf)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ResampleBicubicHalf)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Rotate)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FilterGaussian5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Median3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(GrayScale)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Negative)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(HistogramEqualize)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    // This flag is looked for before the benchmark library sees the arguments, since
    // ReportUnrecognizedArguments would reject it. The file name is whatever follows the equals
    // sign, and no benchmark runs once the flag is found.
    const std::string flag = "--write-picture=";
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], flag.c_str(), flag.size()) != 0) continue;
        CPicture picture = Photo();
        if (SavePicture(picture, argv[i] + flag.size(), FORMAT_BMP)) return 0;
        std::fprintf(stderr, "bench_ops: %s\n", picture.GetLastError());
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
