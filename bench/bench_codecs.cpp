// Decoding and encoding a 6000 x 4000 photo-like picture as JPEG, PNG and TIFF through the kit,
// each beside the same work done by calling the codec library directly, so that the kit's own
// overhead shows. Files live in a temporary folder (the page cache), read and written whole.
//
// Two tool modes serve bench/codecs.sh, which times the kit beside other programs:
//   bench_codecs --write-files=DIR   writes photo.bmp, photo.jpg, photo.png, photo.tif (LZW) and
//                                    photo-raw.tif (uncompressed) into DIR
//   bench_codecs --decode IN         loads IN
//   bench_codecs --convert IN OUT    loads IN and saves OUT in the format of OUT's extension
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include "kit/codecs/picture_files.h"
#include "kit/picture.h"
#include "photo.h"

namespace {

// Used for the sample files, the kit's encoder and the direct libjpeg call alike, so that both
// JPEG encoders are asked for the same quality and their times can be compared.
constexpr int kJpegQuality = 75;

struct SSample {
    const char* name;
    int format;
    // Handed to SetCodecOption before the save. For TIFF, 5 gives the LZW file and 1 the
    // uncompressed one; the other samples pass 0.
    uint32_t codecOption;
};
// The benchmarks open these files by name ("photo.jpg", "photo.png", "photo.tif"), so a renamed
// entry must be renamed there too.
const SSample kSamples[] = {
    {"photo.bmp", FORMAT_BMP, 0}, {"photo.jpg", FORMAT_JPG, 0},     {"photo.png", FORMAT_PNG, 0},
    {"photo.tif", FORMAT_TIF, 5}, {"photo-raw.tif", FORMAT_TIF, 1},
};

// Saves one picture once per sample and stops at the first failure, leaving the files already
// written in place.
bool WriteSamples(const std::filesystem::path& folder) {
    CPicture photo = MakePhoto();
    photo.SetJpegQuality(kJpegQuality);
    for (const SSample& sample : kSamples) {
        // Set on every pass because the same picture is saved each time: otherwise photo-raw.tif
        // would inherit the 5 left by photo.tif and come out compressed.
        photo.SetCodecOption(sample.codecOption);
        if (!SavePicture(photo, (folder / sample.name).string(), sample.format)) {
            std::fprintf(stderr, "bench_codecs: %s: %s\n", sample.name, photo.GetLastError());
            return false;
        }
    }
    return true;
}

// The sample files, written once into a temporary folder that goes at exit.
class CSampleFolder {
public:
    CSampleFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kestrix-bench-XXXXXX").string();
        // mkdtemp replaces the six X's inside the string's own buffer, so the pattern holds the
        // real folder name afterwards. On failure it returns null and m_path stays empty, which
        // the next line tests before anything is written.
        if (mkdtemp(pattern.data())) m_path = pattern;
        if (m_path.empty() || !WriteSamples(m_path)) std::exit(1);
    }
    ~CSampleFolder() {
        // With an error_code, remove_all reports a failed deletion there instead of throwing a
        // filesystem_error out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    std::string operator/(const char* name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

// The folder is made on the first call and removed when the static is destroyed at exit. The tool
// modes never call this, so they leave the temporary folder alone; a run filtered down to one
// benchmark still writes all the samples.
const CSampleFolder& Samples() {
    static const CSampleFolder folder;
    return folder;
}

// One picture shared by the encoding benchmarks. It is const, so KitEncode, which has to set an
// option, takes a copy, while the library encoders read its rows directly.
const CPicture& Photo() {
    static const CPicture photo = [] {
        CPicture picture = MakePhoto();
        picture.SetJpegQuality(kJpegQuality);
        return picture;
    }();
    return photo;
}

void Count(benchmark::State& state) {
    // An item is a pixel: each iteration counts 6000 x 4000 = 24,000,000 of them, so items per
    // second reads as pixels per second.
    state.SetItemsProcessed(state.iterations() * int64_t{kPhotoWidth} * kPhotoHeight);
}

// ---- through the kit

void KitDecode(benchmark::State& state, const char* name) {
    // Asked for ahead of the loop, so that writing the sample files on first use is not timed.
    const std::string path = Samples() / name;
    for (auto _ : state) {
        // Made anew in every pass, so that allocating and freeing the pixels is part of the time,
        // as it is with NewPixels in the library versions.
        CPicture picture;
        if (!LoadPicture(picture, path)) state.SkipWithError(picture.GetLastError());
        benchmark::DoNotOptimize(picture.GetBits(0));
    }
    Count(state);
}

void KitEncode(benchmark::State& state, int format, uint32_t option) {
    // The name has no extension: the format argument alone tells SavePicture which codec to use.
    // Every pass overwrites the same file.
    const std::string path = Samples() / "out";
    CPicture photo = Photo();
    photo.SetCodecOption(option);
    for (auto _ : state)
        if (!SavePicture(photo, path, format)) state.SkipWithError(photo.GetLastError());
    Count(state);
}

// ---- the libraries called directly, with the glue any program needs for bottom-up BGR rows

using SBuffer = std::unique_ptr<uint8_t[]>;

// A plain new[] leaves the bytes unset. A std::vector would first zero all 6000 * 4000 * 3 =
// 72,000,000 of them and charge that to the library's time.
SBuffer NewPixels() { return SBuffer(new uint8_t[size_t{kPhotoWidth} * kPhotoHeight * 3]); }

void LibraryJpegDecode(benchmark::State& state) {
    const std::string path = Samples() / "photo.jpg";
    for (auto _ : state) {
        FILE* file = std::fopen(path.c_str(), "rb");
        jpeg_decompress_struct info;
        jpeg_error_mgr error;
        // The handler has to be in place before jpeg_create_decompress, which already reports
        // errors through it. The default one prints the message and ends the process.
        info.err = jpeg_std_error(&error);
        jpeg_create_decompress(&info);
        jpeg_stdio_src(&info, file);
        jpeg_read_header(&info, TRUE);
        // Must stand between jpeg_read_header, which picks a default output space, and
        // jpeg_start_decompress, which settles it. This libjpeg-turbo extension delivers blue
        // first, so no swapping pass is needed.
        info.out_color_space = JCS_EXT_BGR;
        jpeg_start_decompress(&info);
        SBuffer pixels = NewPixels();
        const size_t stride = size_t{info.output_width} * 3;
        // jpeg_read_scanlines advances output_scanline itself, which is what ends this loop.
        while (info.output_scanline < info.output_height) {
            // JPEG rows run from the top and the buffer from the bottom: scanline 0 goes to row
            // 3999, at byte 3999 * 18,000 = 71,982,000, and scanline 3999 goes to byte 0. The
            // buffer fits because photo.jpg was saved at the size NewPixels assumes.
            JSAMPROW row = pixels.get() + stride * (info.output_height - 1 - info.output_scanline);
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        std::fclose(file);
        benchmark::DoNotOptimize(pixels.get());
    }
    Count(state);
}

void LibraryJpegEncode(benchmark::State& state) {
    const std::string path = Samples() / "out";
    const CPicture& photo = Photo();
    for (auto _ : state) {
        FILE* file = std::fopen(path.c_str(), "wb");
        jpeg_compress_struct info;
        jpeg_error_mgr error;
        info.err = jpeg_std_error(&error);
        jpeg_create_compress(&info);
        jpeg_stdio_dest(&info, file);
        info.image_width = kPhotoWidth;
        info.image_height = kPhotoHeight;
        info.input_components = 3;
        info.in_color_space = JCS_EXT_BGR;
        // Reads in_color_space to choose the file's colour space, so it comes after the input
        // fields. It also resets the quantisation tables, so the quality has to be set after it.
        jpeg_set_defaults(&info);
        jpeg_set_quality(&info, kJpegQuality, TRUE);
        jpeg_start_compress(&info, TRUE);
        while (info.next_scanline < info.image_height) {
            // libjpeg's row type is not const, but the compressor only reads the row, so the
            // shared photo stays unchanged. The first scanline comes from row 3999, the top of the
            // picture.
            JSAMPROW row = const_cast<JSAMPROW>(photo.GetBits(kPhotoHeight - 1 - info.next_scanline));
            jpeg_write_scanlines(&info, &row, 1);
        }
        // Writes out what is still buffered and the end marker, so it must run before fclose;
        // libjpeg does not close the file itself.
        jpeg_finish_compress(&info);
        jpeg_destroy_compress(&info);
        std::fclose(file);
    }
    Count(state);
}

void LibraryPngDecode(benchmark::State& state) {
    const std::string path = Samples() / "photo.png";
    for (auto _ : state) {
        FILE* file = std::fopen(path.c_str(), "rb");
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        png_init_io(png, file);
        png_read_info(png, info);
        // Transformations count only if requested before png_read_update_info, which brings the
        // row layout up to date with them.
        png_set_bgr(png);
        png_read_update_info(png, info);
        SBuffer pixels = NewPixels();
        const size_t stride = size_t{kPhotoWidth} * 3;
        for (uint32_t y = 0; y < kPhotoHeight; ++y)
            png_read_row(png, pixels.get() + stride * (kPhotoHeight - 1 - y), nullptr);
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        benchmark::DoNotOptimize(pixels.get());
    }
    Count(state);
}

void LibraryPngEncode(benchmark::State& state) {
    const std::string path = Samples() / "out";
    const CPicture& photo = Photo();
    for (auto _ : state) {
        FILE* file = std::fopen(path.c_str(), "wb");
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        png_init_io(png, file);
        png_set_IHDR(png, info, kPhotoWidth, kPhotoHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        // The header already says RGB; from here on libpng swaps red and blue in its own row
        // buffer, so the photo's BGR rows go in without a copy made here.
        png_set_bgr(png);
        for (uint32_t y = 0; y < kPhotoHeight; ++y) png_write_row(png, photo.GetBits(kPhotoHeight - 1 - y));
        png_write_end(png, nullptr);
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
    }
    Count(state);
}

void LibraryTiffDecode(benchmark::State& state) {
    const std::string path = Samples() / "photo.tif";
    for (auto _ : state) {
        // The "m" turns off libtiff's memory mapping, so the file is really read, as in the other
        // benchmarks.
        TIFF* tiff = TIFFOpen(path.c_str(), "rm");
        SBuffer pixels = NewPixels();
        const size_t stride = size_t{kPhotoWidth} * 3;
        for (uint32_t y = 0; y < kPhotoHeight; ++y) {
            uint8_t* row = pixels.get() + stride * (kPhotoHeight - 1 - y);
            // Rows are asked for in rising order because LZW data can only be unpacked forwards
            // within a strip; only the destination row counts down.
            TIFFReadScanline(tiff, row, y, 0);
            // libtiff hands back the bytes as stored, R G B. Exchanging the first and third of
            // each pixel gives B G R, and green stays where it is.
            for (size_t x = 0; x < stride; x += 3) std::swap(row[x], row[x + 2]);
        }
        TIFFClose(tiff);
        benchmark::DoNotOptimize(pixels.get());
    }
    Count(state);
}

void LibraryTiffEncode(benchmark::State& state) {
    const std::string path = Samples() / "out";
    const CPicture& photo = Photo();
    // The shared photo must not change, so each row is reordered into this scratch row, which is
    // allocated once outside the timed loop.
    std::vector<uint8_t> row(size_t{kPhotoWidth} * 3);
    for (auto _ : state) {
        TIFF* tiff = TIFFOpen(path.c_str(), "w");
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, kPhotoWidth);
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, kPhotoHeight);
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
        // The predictor tag belongs to the LZW codec and is known to libtiff only once the
        // compression has been set, so the two lines cannot change places.
        TIFFSetField(tiff, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
        // The default strip height is worked out from the row size, so the width, the bit depth
        // and the sample count must be set by now.
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
        for (uint32_t y = 0; y < kPhotoHeight; ++y) {
            const uint8_t* bgr = photo.GetBits(kPhotoHeight - 1 - y);
            for (size_t x = 0; x < row.size(); x += 3) {
                row[x] = bgr[x + 2];
                row[x + 1] = bgr[x + 1];
                row[x + 2] = bgr[x];
            }
            TIFFWriteScanline(tiff, row.data(), y, 0);
        }
        // Closing writes the last strip and the directory, so it belongs inside the timed loop.
        TIFFClose(tiff);
    }
    Count(state);
}

bool Load(CPicture& picture, const char* input) {
    if (LoadPicture(picture, input)) return true;
    std::fprintf(stderr, "bench_codecs: %s: %s\n", input, picture.GetLastError());
    return false;
}

int Convert(const char* input, const char* output) {
    CPicture picture;
    if (!Load(picture, input)) return 1;
    const std::string extension = std::filesystem::path(output).extension().string();
    // The comparison is exact and case-sensitive: "a.jpg" is saved as JPEG, while "a.JPG",
    // "a.jpeg" or a name without an extension falls through to BMP.
    const int format = extension == ".jpg"   ? FORMAT_JPG
                       : extension == ".png" ? FORMAT_PNG
                       : extension == ".tif" ? FORMAT_TIF
                       : extension == ".gif" ? FORMAT_GIF
                                             : FORMAT_BMP;
    picture.SetJpegQuality(kJpegQuality);
    if (SavePicture(picture, output, format)) return 0;
    std::fprintf(stderr, "bench_codecs: %s: %s\n", output, picture.GetLastError());
    return 1;
}

}  // namespace

// Benchmarks run in the order they are registered, so each kit result is printed next to its
// library counterpart. Real time is the measure because work on other threads would not show in
// the main thread's CPU time.
BENCHMARK_CAPTURE(KitDecode, Jpeg, "photo.jpg")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LibraryJpegDecode)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(KitEncode, Jpeg, FORMAT_JPG, 0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LibraryJpegEncode)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(KitDecode, Png, "photo.png")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LibraryPngDecode)->Unit(benchmark::kMillisecond)->UseRealTime();
// The kit compresses PNG and TIFF on all cores: its CPU time is the whole process's.
BENCHMARK_CAPTURE(KitEncode, Png, FORMAT_PNG, 0)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(LibraryPngEncode)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(KitDecode, TiffLzw, "photo.tif")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LibraryTiffDecode)->Unit(benchmark::kMillisecond)->UseRealTime();
// Option 5 is the same LZW setting as in photo.tif, to match COMPRESSION_LZW in LibraryTiffEncode.
BENCHMARK_CAPTURE(KitEncode, TiffLzw, FORMAT_TIF, 5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK(LibraryTiffEncode)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    // The tool modes are tried before benchmark::Initialize, because ReportUnrecognizedArguments
    // would reject their switches. A switch with the wrong number of arguments ends up there too
    // and returns 1.
    const std::string writeFiles = "--write-files=";
    // Compares only the 14 characters of the switch; what follows them is the folder, so
    // "--write-files=/tmp/x" gives "/tmp/x".
    if (argc == 2 && std::strncmp(argv[1], writeFiles.c_str(), writeFiles.size()) == 0)
        return WriteSamples(argv[1] + writeFiles.size()) ? 0 : 1;
    if (argc == 3 && std::strcmp(argv[1], "--decode") == 0) {
        CPicture picture;
        return Load(picture, argv[2]) ? 0 : 1;
    }
    if (argc == 4 && std::strcmp(argv[1], "--convert") == 0) return Convert(argv[2], argv[3]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
