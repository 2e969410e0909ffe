// The kit's two-dimensional Fourier transform, forward and inverse, on the 6000 x 4000 photo-like
// picture in grey, and on a picture whose sides are primes, the hardest lengths for a transform.
#include <benchmark/benchmark.h>

#include "kit/picture.h"
#include "photo.h"

namespace {

CPicture GreyPhoto(uint32_t width, uint32_t height) {
    CPicture picture = MakePhoto(width, height);
    picture.GrayScale();
    return picture;
}

// The spectrum of the picture: the real and imaginary pictures the forward transform makes.
struct SSpectrum {
    CPicture real;
    CPicture imaginary;
};

SSpectrum SpectrumOf(const CPicture& picture) {
    SSpectrum spectrum{picture, CPicture(picture.GetWidth(), picture.GetHeight(), 8)};
    spectrum.imaginary.SetGrayPalette();
    spectrum.real.FFT2(&spectrum.real, &spectrum.imaginary, nullptr, nullptr, 1, true, false);
    return spectrum;
}

void Forward(benchmark::State& state, uint32_t width, uint32_t height) {
    const CPicture photo = GreyPhoto(width, height);
    for (auto _ : state) {
        CPicture real = photo, imaginary;
        if (!real.FFT2(&real, nullptr, nullptr, &imaginary, 1, true, false)) state.SkipWithError(real.GetLastError());
        benchmark::DoNotOptimize(imaginary.GetBits(0));
    }
    state.SetItemsProcessed(state.iterations() * int64_t{width} * height);
}

void Inverse(benchmark::State& state, uint32_t width, uint32_t height) {
    const SSpectrum spectrum = SpectrumOf(GreyPhoto(width, height));
    for (auto _ : state) {
        CPicture real = spectrum.real, imaginary = spectrum.imaginary;
        if (!real.FFT2(&real, &imaginary, nullptr, nullptr, -1, true, false)) state.SkipWithError(real.GetLastError());
        benchmark::DoNotOptimize(real.GetBits(0));
    }
    state.SetItemsProcessed(state.iterations() * int64_t{width} * height);
}

constexpr uint32_t kPrimeWidth = 2003, kPrimeHeight = 1009;

}  // namespace

BENCHMARK_CAPTURE(Forward, photo, kPhotoWidth, kPhotoHeight)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Inverse, photo, kPhotoWidth, kPhotoHeight)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Forward, primes, kPrimeWidth, kPrimeHeight)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Inverse, primes, kPrimeWidth, kPrimeHeight)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
