// Decoding and encoding the kit's own formats (BMP, TGA, PCX, ICO, WBMP) in memory: the 6000 x 4000
// photo-like picture in 24 bits and as an 8-bit palette picture, and a 256 x 256 icon.
//
// Tool modes serve bench/codecs_own.sh, which times the kit beside other programs:
//   bench_codecs_own --write-files=DIR   writes photo.bmp, photo.tga, photo.pcx and photo8.bmp,
//                                        photo8.tga, photo8.pcx (8-bit palette) into DIR
//   bench_codecs_own --decode IN         loads IN
//   bench_codecs_own --convert IN OUT    loads IN and saves OUT in the format of OUT's extension
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "kit/codecs/picture_files.h"
#include "kit/picture.h"
#include "photo.h"

namespace {

// Keys carry the dot and are lower case, since Format looks up exactly what path::extension
// returns.
const std::map<std::string, int> kFormats = {
    {".bmp", FORMAT_BMP}, {".tga", FORMAT_TGA}, {".pcx", FORMAT_PCX}, {".ico", FORMAT_ICO}, {".wbmp", FORMAT_WBMP},
};

// The photo in 24 bits, or reduced to 8 bits by keeping the top bits of each channel (3-3-2).
CPicture MakeSample(uint32_t bpp, uint32_t width = kPhotoWidth, uint32_t height = kPhotoHeight) {
    CPicture photo = MakePhoto(width, height);
    // Only 24 returns the photo itself; any other depth builds the 8-bit palette picture.
    if (bpp == 24) return photo;
    CPicture palette(width, height, 8);
    // Index i is read as rrrgggbb, and RGBQUAD takes blue first. Two bits of blue times 85 span 0
    // to 255; three bits of green or red times 36 span 0 to 252.
    for (uint32_t i = 0; i < 256; ++i)
        palette.SetPaletteColor(static_cast<uint8_t>(i), RGBQUAD{uint8_t((i & 3) * 85), uint8_t(((i >> 2) & 7) * 36),
                                                                 uint8_t((i >> 5) * 36), 0});
    // Each pixel becomes the index whose palette entry lies near its colour. Red 200, green 100,
    // blue 50 gives 6 << 5 | 3 << 2 | 0 = 204, and entry 204 is red 216, green 108, blue 0.
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* bgr = photo.GetBits(y);
        uint8_t* row = palette.GetBits(y);
        for (uint32_t x = 0; x < width; ++x, bgr += 3)
            row[x] = static_cast<uint8_t>((bgr[2] >> 5) << 5 | (bgr[1] >> 5) << 2 | bgr[0] >> 6);
    }
    return palette;
}

const CPicture& Sample(uint32_t bpp) {
    // All three samples are built on the first call, whichever is asked for, so that call must
    // stay outside a timed loop.
    static const CPicture photo24 = MakeSample(24), photo8 = MakeSample(8), icon = MakeSample(24, 256, 256);
    // Any depth other than 24 or 8 gets the icon, which is how the 0 passed by the Ico256
    // benchmarks works.
    return bpp == 24 ? photo24 : bpp == 8 ? photo8 : icon;
}

void Count(benchmark::State& state, const CPicture& picture) {
    // Takes the size from the picture because the samples differ: 24,000,000 pixels for the photo,
    // 65,536 for the icon.
    state.SetItemsProcessed(state.iterations() * int64_t{picture.GetWidth()} * picture.GetHeight());
}

// bpp 0 stands for the icon-sized picture.
void Encode(benchmark::State& state, int format, uint32_t bpp) {
    // A copy, because Sample returns a shared const picture and the kit's encoder is given one it
    // may change.
    CPicture picture = Sample(bpp);
    // Declared outside the loop, so every pass hands over the same vector and memory it already
    // holds can be used again.
    std::vector<uint8_t> bytes;
    for (auto _ : state)
        if (!EncodePicture(picture, bytes, format)) state.SkipWithError(picture.GetLastError());
    Count(state, picture);
}

void Decode(benchmark::State& state, int format, uint32_t bpp) {
    CPicture picture = Sample(bpp);
    std::vector<uint8_t> bytes;
    // The input is encoded once before the loop, so only decoding is timed and no sample file is
    // needed.
    if (!EncodePicture(picture, bytes, format)) state.SkipWithError(picture.GetLastError());
    for (auto _ : state) {
        // A fresh picture for each pass, so that allocating its pixels counts towards the decoding
        // time.
        CPicture back;
        if (!DecodePicture(back, bytes.data(), bytes.size(), format)) state.SkipWithError(back.GetLastError());
        benchmark::DoNotOptimize(back.GetBits(0));
    }
    Count(state, picture);
}

// Looks at the last extension only and matches case exactly: "photo8.tga" gives FORMAT_TGA, while
// "photo.TGA" or a name without an extension gives FORMAT_UNKNOWN.
int Format(const std::string& path) {
    const auto found = kFormats.find(std::filesystem::path(path).extension().string());
    return found == kFormats.end() ? FORMAT_UNKNOWN : found->second;
}

bool WriteFiles(const std::filesystem::path& folder) {
    for (uint32_t bpp : {24u, 8u}) {
        CPicture picture = Sample(bpp);
        for (const char* extension : {".bmp", ".tga", ".pcx"}) {
            // One operand has to be a std::string for + to join the parts; depth 8 and ".pcx" give
            // "photo8.pcx". The same name then selects the format through Format.
            const std::string name = (bpp == 8 ? "photo8" : "photo") + std::string(extension);
            if (SavePicture(picture, (folder / name).string(), Format(name))) continue;
            std::fprintf(stderr, "bench_codecs_own: %s: %s\n", name.c_str(), picture.GetLastError());
            return false;
        }
    }
    return true;
}

// output null: only loads.
int Convert(const char* input, const char* output) {
    CPicture picture;
    // The steps run left to right: a failed load skips the save, and a null output ends the test
    // before Format or SavePicture could see it. Either failure leaves its text in the same
    // picture, so one message below serves both.
    if (LoadPicture(picture, input, Format(input)) && (!output || SavePicture(picture, output, Format(output))))
        return 0;
    std::fprintf(stderr, "bench_codecs_own: %s\n", picture.GetLastError());
    return 1;
}

}  // namespace

BENCHMARK_CAPTURE(Decode, Bmp24, FORMAT_BMP, 24)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Encode, Bmp24, FORMAT_BMP, 24)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Decode, Bmp8, FORMAT_BMP, 8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Encode, Bmp8, FORMAT_BMP, 8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Decode, Tga24, FORMAT_TGA, 24)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Encode, Tga24, FORMAT_TGA, 24)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Decode, Tga8, FORMAT_TGA, 8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Encode, Tga8, FORMAT_TGA, 8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Decode, Pcx24, FORMAT_PCX, 24)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Encode, Pcx24, FORMAT_PCX, 24)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Decode, Pcx8, FORMAT_PCX, 8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Encode, Pcx8, FORMAT_PCX, 8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Decode, Wbmp, FORMAT_WBMP, 24)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Encode, Wbmp, FORMAT_WBMP, 24)->Unit(benchmark::kMillisecond)->UseRealTime();
// Shown in microseconds because the icon has about 1/366 of the photo's pixels.
BENCHMARK_CAPTURE(Decode, Ico256, FORMAT_ICO, 0)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(Encode, Ico256, FORMAT_ICO, 0)->Unit(benchmark::kMicrosecond)->UseRealTime();

int main(int argc, char** argv) {
    const std::string writeFiles = "--write-files=";
    // The folder starts right after the switch's last character, the equals sign.
    if (argc == 2 && std::strncmp(argv[1], writeFiles.c_str(), writeFiles.size()) == 0)
        return WriteFiles(argv[1] + writeFiles.size()) ? 0 : 1;
    // A null output makes Convert stop after loading. These modes return before the benchmark
    // library sees the arguments, since it would not recognise them.
    if (argc == 3 && std::strcmp(argv[1], "--decode") == 0) return Convert(argv[2], nullptr);
    if (argc == 4 && std::strcmp(argv[1], "--convert") == 0) return Convert(argv[2], argv[3]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
