// Files whose declared lengths or sizes would cost gigabytes, through the real kestrix-batch with
// its address space limited in the child: each is refused (or read) without the memory, and says
// what is wrong with it.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>

#include "batch_program.h"

namespace {

// Far below what any of these files declares, far above what reading them needs.
constexpr rlim_t kAddressSpace = rlim_t{1} << 30;

std::string Be32(uint32_t value) {
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
            static_cast<char>(value)};
}

std::string Le16(uint32_t value) { return {static_cast<char>(value), static_cast<char>(value >> 8)}; }
std::string Le32(uint32_t value) { return Le16(value & 0xFFFF) + Le16(value >> 16); }

std::string PngChunk(const std::string& type, const std::string& data) {
    const std::string typed = type + data;
    const auto crc =
        static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size())));
    return Be32(static_cast<uint32_t>(data.size())) + typed + Be32(crc);
}

// A PNG of width x height grey pixels whose image data is one row of zeros, with extra before and
// after the image data.
std::string Png(uint32_t width, uint32_t height, const std::string& before, const std::string& after) {
    const std::string row(2, '\0');
    uLongf packedSize = compressBound(static_cast<uLong>(row.size()));
    std::string packed(packedSize, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(row.data()),
             static_cast<uLong>(row.size()));
    packed.resize(packedSize);
    const std::string header = Be32(width) + Be32(height) + std::string("\x08\x00\x00\x00\x00", 5);
    return std::string("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", header) + before + PngChunk("IDAT", packed) + after +
           PngChunk("IEND", "");
}

// A chunk header that declares far more data than follows it.
std::string DeclaredChunk(const std::string& type) { return Be32(0x7FFFFFF0) + type + "ab"; }

// A classic TIFF of 4 x 4 grey pixels in one strip, with extra tags (tag, type, count, value).
std::string Tiff(std::vector<std::array<uint32_t, 4>> tags, uint32_t stripOffset = 0) {
    constexpr uint32_t kIfd = 8;
    tags.insert(tags.end(), {{256, 3, 1, 4},
                             {257, 3, 1, 4},
                             {258, 3, 1, 8},
                             {259, 3, 1, 1},
                             {262, 3, 1, 1},
                             {277, 3, 1, 1},
                             {278, 3, 1, 4},
                             {279, 4, 1, 16},
                             {273, 4, 1, 0}});
    std::sort(tags.begin(), tags.end());
    const auto pixelsAt = static_cast<uint32_t>(kIfd + 2 + 12 * tags.size() + 4);
    std::string file = "II*" + std::string(1, '\0') + Le32(kIfd) + Le16(static_cast<uint32_t>(tags.size()));
    for (const auto& [tag, type, count, value] : tags) {
        const uint32_t stored = tag == 273 ? (stripOffset ? stripOffset : pixelsAt) : value;
        file +=
            Le16(tag) + Le16(type) + Le32(count) + (type == 3 && count == 1 ? Le16(stored) + Le16(0) : Le32(stored));
    }
    return file + Le32(0) + std::string(16, '\x40');
}

struct SCostlyCase {
    const char* name;
    std::string bytes;
    const char* extension;
    const char* command;  // info or convert
    int exitCode;
    const char* message;  // in the standard error; empty when none is expected
};

void PrintTo(const SCostlyCase& c, std::ostream* out) { *out << c.name; }

std::vector<SCostlyCase> CostlyCases() {
    const std::string xmp = std::string("XML:com.adobe.xmp") + '\0' + "x";
    return {
        {"PngTextBeforePixels_info", Png(1, 1, DeclaredChunk("tEXt"), ""), ".png", "info", 1,
         "its tEXt chunk declares 2147483632 bytes, but the file has only"},
        {"PngTextBeforePixels_convert", Png(1, 1, DeclaredChunk("tEXt"), ""), ".png", "convert", 1,
         "its tEXt chunk declares 2147483632 bytes"},
        {"PngCompressedTextAfterPixels_convert", Png(1, 1, "", DeclaredChunk("zTXt")), ".png", "convert", 0, ""},
        {"PngInternationalTextAfterPixels_info", Png(1, 1, PngChunk("iTXt", xmp), DeclaredChunk("iTXt")), ".png",
         "info", 0, ""},
        // Real text above the 8 MB cap is passed over unread, and the picture opens.
        {"PngTextAboveTheCap_convert", Png(1, 1, PngChunk("tEXt", "Comment" + std::string(9'000'000, ' ')), ""), ".png",
         "convert", 0, ""},
        {"PngProfileBeforePixels_info", Png(1, 1, DeclaredChunk("iCCP"), ""), ".png", "info", 1,
         "its iCCP chunk declares"},
        {"PngExifBeforePixels_convert", Png(1, 1, DeclaredChunk("eXIf"), ""), ".png", "convert", 1,
         "its eXIf chunk declares"},
        {"WbmpLargerThanAnyPicture", std::string("\0\0\x8c\x9a\x40\x8c\x9a\x40", 8) + std::string(16, '\0'), ".wbmp",
         "convert", 1, "The WBMP picture is too large (200000 x 200000)"},
        {"TiffTextAndProfileTagsLongerThanTheFile",
         Tiff({{270, 2, 0x7FFFFFF0, 100}, {700, 1, 0x7FFFFFF0, 100}, {34675, 7, 0x7FFFFFF0, 100}}), ".tif", "convert",
         0, ""},
        {"TiffStripOffsetsLongerThanTheFile", Tiff({}, 5000), ".tif", "convert", 1,
         "strip 1 of 1 (from row 1) lies past the end of the file: it takes bytes 5000 to 5016 of a file of"},
        {"IcoDirectoryOfAllEntries", std::string("\0\0\1\0\xff\xff", 6) + std::string(32, '\x7f'), ".ico", "convert", 1,
         ""},
        {"BmpColourTableOfFourBillionEntries",
         "BM" + Le32(70) + Le32(0) + Le32(54) + Le32(40) + Le32(2) + Le32(2) + Le16(1) + Le16(24) + Le32(0) + Le32(16) +
             Le32(0) + Le32(0) + Le32(0xFFFFFFF0) + Le32(0) + std::string(16, '\x20'),
         ".bmp", "convert", 0, ""},
        {"GifCommentOfEndlessSubBlocks",
         std::string("GIF89a\1\0\1\0\0\0\0!\xfe", 15) + std::string(20000, '\xff') + std::string("\0;", 2), ".gif",
         "convert", 1, ""},
        {"WebpChunkLongerThanTheFile", "RIFF" + Le32(0xFFFFFFF0) + "WEBPVP8 " + Le32(0x7FFFFFF0) + "abcd", ".webp",
         "convert", 1, ""},
        {"HeifBoxLongerThanTheFile", Be32(0x7FFFFFF0) + "ftypheic" + Be32(0) + "mif1heic", ".heic", "convert", 1, ""},
    };
}

class CostlyInputs : public BatchProgram, public testing::WithParamInterface<SCostlyCase> {
protected:
    // Runs the program with its address space limited; only the child is limited.
    SRun RunLimited(const std::vector<std::string>& args) {
        const std::string outPath = Path("limited-out.txt"), errPath = Path("limited-err.txt");
        std::vector<std::string> words{KESTRIX_BATCH_PROGRAM};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        const pid_t child = fork();
        if (child == 0) {
            const rlimit limit{kAddressSpace, kAddressSpace};
            const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (setrlimit(RLIMIT_AS, &limit) != 0 || out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
                _exit(126);
            execv(argv[0], argv.data());
            _exit(127);
        }
        int status = 0;
        waitpid(child, &status, 0);
        SRun run;
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.out = ReadFile(outPath);
        run.err = ReadFile(errPath);
        return run;
    }
};

TEST_P(CostlyInputs, AreReadOrRefusedWithinTheMemoryLimit) {
    if (!kAddressSpaceCanBeLimited) GTEST_SKIP() << "the memory limit cannot hold AddressSanitizer";
    const SCostlyCase& c = GetParam();
    const std::string input = Path(std::string("input") + c.extension);
    std::ofstream(input, std::ios::binary) << c.bytes;
    const std::vector<std::string> args = std::string(c.command) == "info"
                                              ? std::vector<std::string>{"info", input}
                                              : std::vector<std::string>{"convert", input, "-o", Path("out.png")};
    const SRun run = RunLimited(args);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // Neither the library's allocation failures nor a crash: a failure names the input.
    if (c.exitCode != 0) {
        EXPECT_NE(run.err.find("input"), std::string::npos) << run.err;
    }
    EXPECT_EQ(run.err.find("memory"), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(Files, CostlyInputs, testing::ValuesIn(CostlyCases()),
                         [](const testing::TestParamInfo<SCostlyCase>& param) { return param.param.name; });

// A picture whose pixels need more than the set share of memory is refused before decoding,
// naming the size; --max-pixels lets it through to the decoder.
TEST_F(BatchProgram, PictureNeedingTooMuchMemoryIsRefusedUnlessMaxPixelsAllowsIt) {
    const std::string input = Path("large.png");
    std::ofstream(input, std::ios::binary) << Png(30000, 30000, "", "");
    const std::string profile = Path("profile.ini");
    std::ofstream(profile) << "[Vellumcraft]\nm_decode_memory_percent=1\n";

    const SRun refused = Run({"convert", "--profile", profile, input, "-o", Path("out.png")});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("The picture is 30000 x 30000 pixels and needs 859 MB of memory, more than 1%"),
              std::string::npos)
        << refused.err;
    EXPECT_NE(refused.err.find("--max-pixels 900000000 opens it"), std::string::npos) << refused.err;

    // Let through, it fails only on its one row of pixel data.
    const SRun allowed =
        Run({"convert", "--profile", profile, "--max-pixels", "900000000", input, "-o", Path("o.png")});
    EXPECT_EQ(allowed.exitCode, 1);
    EXPECT_EQ(allowed.err.find("of memory"), std::string::npos) << allowed.err;
}

}  // namespace
