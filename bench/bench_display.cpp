// Repainting a full-HD view of a 6000 x 4000 picture: the part of the picture the window shows,
// at zoom 1, fitted into the window, and at 4x; then the same with an alpha plane.
#include <benchmark/benchmark.h>

#include <vector>

#include "photo.h"

namespace {

constexpr long kWindowWidth = 1920, kWindowHeight = 1080;

const CPicture& Picture(bool alpha) {
    static const CPicture opaque = MakePhoto();
    static const CPicture translucent = [] {
        CPicture p(opaque);
        p.AlphaCreate();
        for (uint32_t y = 0; y < kPhotoHeight; ++y) {
            uint8_t* alpha = p.AlphaGetPointer(0, y);
            for (uint32_t x = 0; x < kPhotoWidth; ++x) alpha[x] = uint8_t(x + 2 * y);
        }
        return p;
    }();
    return alpha ? translucent : opaque;
}

// args: zoom in percent (0: fit the window), alpha plane 0/1.
void Repaint(benchmark::State& state) {
    const CPicture& picture = Picture(state.range(1) != 0);
    std::vector<uint32_t> window(size_t{kWindowWidth} * kWindowHeight, 0xFF808080u);
    SDisplayBuffer target{window.data(), kWindowWidth, kWindowHeight, kWindowWidth};
    long x, y, cx, cy;
    if (state.range(0) == 0) {
        cy = kWindowHeight;
        cx = long(kPhotoWidth) * kWindowHeight / kPhotoHeight;
        x = (kWindowWidth - cx) / 2;
        y = 0;
    } else {
        cx = long(kPhotoWidth) * state.range(0) / 100;
        cy = long(kPhotoHeight) * state.range(0) / 100;
        // Scrolled to the middle of the picture.
        x = -(cx - kWindowWidth) / 2;
        y = -(cy - kWindowHeight) / 2;
    }
    for (auto _ : state) {
        if (!picture.Draw(target, x, y, cx, cy)) state.SkipWithError(picture.GetLastError());
        benchmark::DoNotOptimize(window.data());
    }
    state.SetItemsProcessed(state.iterations() * kWindowWidth * kWindowHeight);
}

}  // namespace

BENCHMARK(Repaint)
    ->ArgNames({"zoom%", "alpha"})
    ->Args({100, 0})
    ->Args({0, 0})
    ->Args({400, 0})
    ->Args({100, 1})
    ->Args({0, 1})
    ->Args({400, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
