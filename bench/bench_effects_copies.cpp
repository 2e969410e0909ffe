// Per-pixel effects on a 6000 x 4000 picture, each beside a plain copy of the same picture: the
// copy is the floor any effect that makes a new picture pays.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "effects/change_colour.h"
#include "effects/copies.h"
#include "effects/shapes.h"
#include "kit/codecs/picture_files.h"
#include "kit/picture.h"

namespace {

constexpr uint32_t kWidth = 6000, kHeight = 4000;

// Not const: the circle reads it through the kit's resampling, which reports progress on it.
CPicture& Photo() {
    static CPicture picture = [] {
        CPicture p(kWidth, kHeight, 24);
        for (uint32_t y = 0; y < kHeight; ++y) {
            uint8_t* row = p.GetBits(y);
            for (uint32_t x = 0; x < kWidth; ++x) {
                row[x * 3] = uint8_t(x * 7 + y);
                row[x * 3 + 1] = uint8_t((x ^ y) * 3);
                row[x * 3 + 2] = uint8_t(y * 5 + x / 3);
            }
        }
        return p;
    }();
    return picture;
}

const std::string& TexturePath() {
    static const std::string path = [] {
        const std::string file = (std::filesystem::temp_directory_path() / "kestrix-bench-texture.bmp").string();
        CPicture texture(256, 256, 24);
        for (uint32_t y = 0; y < 256; ++y)
            for (uint32_t x = 0; x < 256; ++x) texture.SetPixelColor(x, y, RGBQUAD{uint8_t(x), uint8_t(y), 90, 0});
        if (!SavePicture(texture, file, FORMAT_BMP)) std::fprintf(stderr, "texture: %s\n", texture.GetLastError());
        return file;
    }();
    return path;
}

template <typename Effect>
void Run(benchmark::State& state, Effect effect) {
    CPicture& photo = Photo();
    for (auto _ : state) {
        std::unique_ptr<CPicture> out;
        if (!effect(photo, out)) state.SkipWithError("the effect failed");
        benchmark::DoNotOptimize(out.get());
    }
    state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * kHeight);
}

void PlainCopy(benchmark::State& state) {
    Run(state, [](const CPicture& p, std::unique_ptr<CPicture>& out) {
        out = std::make_unique<CPicture>(p);
        return out->IsValid();
    });
}

// In place, on a picture of its own.
void Texture(benchmark::State& state) {
    CPicture picture(Photo());
    Run(state, [&picture](const CPicture&, auto& out) {
        return BackgroundTexture(picture, out, {TexturePath(), 50}).Ok();
    });
}

void MirrorHorizontal(benchmark::State& state) {
    Run(state, [](const CPicture& p, auto& out) { return MirrorImage(p, out, {false, true}).Ok(); });
}

void MirrorBoth(benchmark::State& state) {
    Run(state, [](const CPicture& p, auto& out) { return MirrorImage(p, out, {true, true}).Ok(); });
}

void Split(benchmark::State& state) {
    Run(state, [](const CPicture& p, auto& out) { return SplitImage(p, out, {3, 2, true, RGB(255, 0, 0), 10}).Ok(); });
}

// The default three copies 25 degrees apart, on a canvas as wide as the picture's diagonal.
void TurnedCopies(benchmark::State& state) {
    Run(state, [](const CPicture& p, auto& out) { return RotatedCopies(p, out, {3, 25, RGB(40, 40, 100)}).Ok(); });
}

// In place, each time on a fresh copy: once recoloured, a picture has nothing left to match.
void ChangeAColour(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        CPicture picture(Photo());
        state.ResumeTiming();
        std::unique_ptr<CPicture> out;
        if (!ChangeColour(picture, out, {RGB(200, 50, 50), RGB(50, 50, 200), 50}).Ok())
            state.SkipWithError("the effect failed");
        benchmark::DoNotOptimize(picture.GetBits());
    }
    state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * kHeight);
}

void Oval(benchmark::State& state) {
    Run(state, [](const CPicture& p, auto& out) { return OvalShape(p, out).Ok(); });
}

void Circle(benchmark::State& state) {
    Run(state, [](CPicture& p, auto& out) { return CircleShape(p, out).Ok(); });
}

void Square(benchmark::State& state) {
    Run(state, [](const CPicture& p, auto& out) {
        out = std::make_unique<CPicture>(p);  // the square works in place, so it pays for a copy too
        std::unique_ptr<CPicture> none;
        return SquareShape(*out, none).Ok();
    });
}

void Triangle(benchmark::State& state) {
    Run(state, [](const CPicture& p, auto& out) { return TriangleShape(p, out).Ok(); });
}

}  // namespace

BENCHMARK(PlainCopy)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(Texture)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(MirrorHorizontal)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(MirrorBoth)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(Split)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(TurnedCopies)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(ChangeAColour)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(Oval)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(Circle)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(Square)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(Triangle)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

BENCHMARK_MAIN();
