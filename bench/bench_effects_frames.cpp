// The frame effects on a 6000 x 4000 picture, against a plain copy of that picture: effects run
// while the user waits, so each per-pixel effect should stay within a few copies' time.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "effects/frames.h"
#include "effects/random.h"
#include "kit/codecs/picture_files.h"
#include "kit/picture.h"

namespace {

constexpr uint32_t kWidth = 6000;
constexpr uint32_t kHeight = 4000;

const CPicture& Photo() {
    // Built on first use and then shared. Effects that change their input must work on a copy of
    // it.
    static const CPicture photo = [] {
        CPicture picture(kWidth, kHeight, 24);
        for (uint32_t y = 0; y < kHeight; ++y) {
            uint8_t* row = picture.GetBits(y);
            // Runs over bytes rather than pixels, 18,000 to a row, and the cast keeps the value
            // modulo 256: x = 40, y = 1 gives 280 + 13 = 293, stored as 37.
            for (uint32_t x = 0; x < kWidth * 3; ++x) row[x] = static_cast<uint8_t>(x * 7 + y * 13);
        }
        return picture;
    }();
    return photo;
}

// Mask, frame and background pictures as an effect would read them from files.
std::string SidePicture(const std::string& name, uint32_t width, uint32_t height) {
    const std::string path = (std::filesystem::temp_directory_path() / ("kestrix-bench-" + name + ".png")).string();
    // The file stays in the temporary folder and later runs use it again. Its name does not hold
    // the size, so after a change to the size or the pattern the old file must be deleted for the
    // change to show.
    if (!std::filesystem::exists(path)) {
        CPicture picture(width, height, 24);
        // Blue rises to the right, green rises with y, and red alternates in squares of 40 pixels.
        // At 640 x 480, the pixel (320, 240) gets blue 127, green 127 and, as 8 + 6 is even, red
        // 255.
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x)
                picture.SetPixelColor(x, y,
                                      RGBQUAD{uint8_t(x * 255 / width), uint8_t(y * 255 / height),
                                              uint8_t((x / 40 + y / 40) % 2 ? 0 : 255), 0});
        SavePicture(picture, path, FORMAT_PNG);
    }
    return path;
}

// Runs one effect per pass and turns a failed result into a benchmark error. The callable receives
// the shared photo and an empty out pointer; whatever the effect puts there is freed within the
// pass, so that is timed too.
template <typename Run>
void Time(benchmark::State& state, Run run) {
    const CPicture& photo = Photo();
    for (auto _ : state) {
        std::unique_ptr<CPicture> out;
        const CEffectResult result = run(photo, out);
        if (!result.Ok()) state.SkipWithError(result.Error().c_str());
        benchmark::DoNotOptimize(out.get());
    }
}

void BM_PlainCopy(benchmark::State& state) {
    const CPicture& photo = Photo();
    for (auto _ : state) {
        // The copy is made and freed inside the loop, the same cost an effect has when it returns
        // a new picture.
        CPicture copy(photo);
        benchmark::DoNotOptimize(copy.GetBits());
    }
}

void BM_SolidFrame(benchmark::State& state) {
    Time(state, [](const CPicture& p, auto& o) {
        return SolidFrame(p, o, {40, 40, 20, 0xFFFFFF, 0x2040C0, false, "", true});
    });
}

void BM_SolidFrameTiled(benchmark::State& state) {
    // Prepared before Time starts, so neither drawing nor saving the tile is measured.
    const std::string tile = SidePicture("tile", 256, 256);
    Time(state, [&](const CPicture& p, auto& o) {
        return SolidFrame(p, o, {40, 40, 20, 0, 0x2040C0, true, tile, false});
    });
}

void BM_DropShadow(benchmark::State& state) {
    Time(state, [](const CPicture& p, auto& o) {
        return DropShadow(p, o, {60, 60, 40, 0xFFFFFF, 0x404040, false, "", true});
    });
}

void BM_Border3D(benchmark::State& state) {
    // Border3D is given this private copy, and the lambda ignores the shared photo that Time
    // passes in.
    CPicture picture(Photo());
    Time(state, [&picture](const CPicture&, auto& o) {
        return Border3D(picture, o, {0, 0, 60, 0x3060A0, false, true});
    });
}

void BM_Border3DInPlace(benchmark::State& state) {
    // The border is drawn into this picture itself, so each pass works on the result of the one
    // before. That is why the loop keeps the picture's own bits alive rather than out.
    CPicture picture(Photo());
    for (auto _ : state) {
        std::unique_ptr<CPicture> out;
        Border3D(picture, out, {0, 0, 60, 0, true, false});
        benchmark::DoNotOptimize(picture.GetBits());
    }
}

void BM_IndentedBox(benchmark::State& state) {
    Time(state, [](const CPicture& p, auto& o) { return IndentedBox(p, o, {100, 100, 100, 100, 60, 0xFFFFFF, 40}); });
}

// Blend edges, the mask and the frame work in place, each on a picture of its own.
void BM_BlendEdges(benchmark::State& state) {
    // A fixed seed makes the random styles draw the same numbers in every run, so their times can
    // be compared.
    SetFixedRandomSeed(1);
    // The style comes from the Arg values given at registration, one of the BLEND_ constants.
    const int style = static_cast<int>(state.range(0));
    // The effect changes its input, so it gets a copy made once, outside the timing; later passes
    // blend edges that are already blended.
    CPicture picture(Photo());
    Time(state, [&](const CPicture&, auto& o) { return BlendEdges(picture, o, {250, 0xFFFFFF, false, "", style}); });
}

void BM_ImageMask(benchmark::State& state) {
    // The mask exists on disk before the timing starts; the effect itself is only given the path.
    const std::string mask = SidePicture("mask", 640, 480);
    CPicture picture(Photo());
    Time(state, [&](const CPicture&, auto& o) { return ImageMask(picture, o, {mask, "", false, 0xC86464}); });
}

void BM_PictureFrame(benchmark::State& state) {
    const std::string frame = SidePicture("frame", 640, 480);
    CPicture picture(Photo());
    Time(state, [&](const CPicture&, auto& o) { return PictureFrame(picture, o, {frame}); });
}

}  // namespace

BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SolidFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SolidFrameTiled)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DropShadow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Border3D)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Border3DInPlace)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndentedBox)->Unit(benchmark::kMillisecond);
// Each Arg makes a separate result, so the three styles are timed and reported one by one.
BENCHMARK(BM_BlendEdges)->Arg(BLEND_FADE)->Arg(BLEND_RANDOM_PATTERN)->Arg(BLEND_JAGGED)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImageMask)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PictureFrame)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
