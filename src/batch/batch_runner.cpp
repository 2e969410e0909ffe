#include "batch/batch_runner.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "document/format_table.h"
#include "document/jpeg_size_limit.h"
#include "effects/random.h"
#include "kit/codecs/codec.h"
#include "kit/frames_budget.h"
#include "kit/picture.h"

namespace fs = std::filesystem;

namespace {

// The effects share one random generator; operations that draw from it run one at a time.
std::mutex g_random_lock;

// Formats that hold several pictures in one file.
bool HoldsSeveralPictures(int format) { return format == FORMAT_TIF || format == FORMAT_GIF; }

std::string FormatName(int format) {
    const CCodec* codec = FindCodec(format);
    return codec ? codec->Name() : "unknown";
}

// What to call a format that cannot be written: the extension that chose it where one did, since
// one codec reads several formats (EMF through the WMF codec).
std::string UnwritableFormatName(int format, const std::string& output, const std::string& input) {
    for (const std::string& path : {output, input}) {
        std::string extension = ExtensionOf(path);
        if (extension.empty() || OpenFormatOfPath(path) != format) continue;
        for (char& c : extension) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return extension;
    }
    return FormatName(format);
}

// The file's identity for comparisons: the same file reached by different names compares equal.
std::string Identity(const std::string& path) {
    std::error_code ec;
    const fs::path canonical = fs::weakly_canonical(path, ec);
    return ec ? fs::absolute(path, ec).lexically_normal().string() : canonical.string();
}

// NAME-N.EXT for frame index frame, N padded to the digits of the count so that names sort in order.
std::string NumberedPath(const std::string& path, long frame, long count) {
    const std::string number = std::to_string(frame + 1);
    const size_t width = std::to_string(count).size();
    fs::path numbered(path);
    numbered.replace_filename(numbered.stem().string() + "-" + std::string(width - number.size(), '0') + number +
                              numbered.extension().string());
    return numbered.string();
}

// Failures always; while several files run on a terminal, one progress line that the messages
// push down.
class CReporter {
public:
    CReporter(size_t total, bool quiet)
        : m_total(total), m_quiet(quiet), m_progress(!quiet && total > 1 && isatty(STDERR_FILENO)) {}

    void Failed(const std::string& name, const std::string& reason) {
        std::lock_guard lock(m_lock);
        ClearLine();
        std::fprintf(stderr, "%s: %s: %s\n", kProgramName, name.c_str(), reason.c_str());
        ++m_failed;
        Finish(name);
    }

    void Succeeded(const std::string& name) {
        std::lock_guard lock(m_lock);
        Finish(name);
    }

    void Close() {
        std::lock_guard lock(m_lock);
        ClearLine();
        if (m_failed > 0 && !m_quiet && m_total > 1)
            std::fprintf(stderr, "%s: %zu of %zu files failed\n", kProgramName, m_failed, m_total);
    }

    bool AnyFailed() const { return m_failed > 0; }

private:
    void Finish(const std::string& name) {
        ++m_done;
        if (!m_progress) return;
        ClearLine();
        std::fprintf(stderr, "[%zu/%zu] %s", m_done, m_total, name.c_str());
        std::fflush(stderr);
        m_line_shown = true;
    }

    void ClearLine() {
        if (!m_line_shown) return;
        std::fputs("\r\033[K", stderr);
        m_line_shown = false;
    }

    std::mutex m_lock;
    const size_t m_total;
    const bool m_quiet;
    const bool m_progress;
    size_t m_done = 0;
    size_t m_failed = 0;
    bool m_line_shown = false;
};

class CBatch {
public:
    CBatch(const SBatchOptions& options, const CSettings& settings)
        : m_options(options),
          m_settings(settings),
          m_seed(options.seed.value_or(static_cast<uint32_t>(std::time(nullptr)))),
          m_reporter(options.inputs.size(), options.quiet) {
        PlanOutputs();
    }

    int Run() {
        const size_t count = m_options.inputs.size();
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        const size_t workers = std::min<size_t>(count, m_options.jobs ? m_options.jobs : cores);
        std::atomic<size_t> next{0};
        auto work = [&] {
            for (size_t index = next++; index < count; index = next++) RunFile(index);
        };
        std::vector<std::thread> threads;
        for (size_t n = 1; n < workers; ++n) threads.emplace_back(work);
        work();
        for (std::thread& thread : threads) thread.join();
        m_reporter.Close();
        return m_reporter.AnyFailed() ? 1 : 0;
    }

private:
    // Where each input's result goes, and the inputs whose result would overwrite an input or
    // another input's result.
    void PlanOutputs() {
        std::string folderProblem;
        if (m_options.outputFolder) {
            std::error_code ec;
            fs::create_directories(*m_options.outputFolder, ec);
            if (ec) folderProblem = "cannot make the folder " + *m_options.outputFolder + ": " + ec.message();
        }
        std::set<std::string> inputs;
        for (const std::string& input : m_options.inputs) inputs.insert(Identity(input));
        std::map<std::string, size_t> claimed;
        for (size_t index = 0; index < m_options.inputs.size(); ++index) {
            const std::string& input = m_options.inputs[index];
            SPlan plan;
            if (m_options.outputFile) {
                plan.path = *m_options.outputFile;
            } else {
                fs::path name = fs::path(input).filename();
                if (m_options.format) name.replace_extension(FirstExtension(*m_options.format));
                plan.path = (fs::path(*m_options.outputFolder) / name).string();
            }
            const std::string identity = Identity(plan.path);
            const auto [first, isNew] = claimed.emplace(identity, index);
            if (!folderProblem.empty()) plan.problem = folderProblem;
            else if (!m_options.outputFile && inputs.count(identity))
                plan.problem = "the result would replace the input " + plan.path + " (name it with -o to replace it)";
            else if (!isNew) plan.problem = "the result would replace the result of " + m_options.inputs[first->second];
            m_plans.push_back(plan);
        }
    }

    void RunFile(size_t index) {
        const std::string& input = m_options.inputs[index];
        std::string error;
        try {
            error = m_plans[index].problem;
            if (error.empty()) ProcessFile(index, error);
        } catch (const std::exception& exception) {
            error = exception.what();
        }
        if (error.empty()) m_reporter.Succeeded(input);
        else m_reporter.Failed(input, error);
    }

    // Loads the input (every frame with --all-frames), runs the chain on each frame and writes the result.
    void ProcessFile(size_t index, std::string& error) {
        const std::string& input = m_options.inputs[index];
        const std::string& path = m_plans[index].path;
        const int hint = std::max(OpenFormatOfPath(input), static_cast<int>(FORMAT_UNKNOWN));
        CPicture first;
        if (!first.Load(input, hint)) {
            error = first.GetLastError();
            return;
        }
        const int format = OutputFormat(path, first);
        if (!IsSavableFormat(format)) {
            error = UnwritableFormatName(format, path, input) +
                    " files cannot be written; choose an output format with --format";
            return;
        }
        const long frames = m_options.allFrames ? std::max(1L, first.GetNumFrames()) : 1;
        if (frames > 1 && !AllFramesFit(first, error)) return;
        const bool together = frames > 1 && HoldsSeveralPictures(format);
        std::vector<std::unique_ptr<CPicture>> results;
        for (long frame = 0; frame < frames; ++frame) {
            const std::string where = frames > 1 ? "frame " + std::to_string(frame + 1) + ": " : "";
            auto picture = std::make_unique<CPicture>();
            if (frame == 0) {
                picture->Swap(first);
            } else {
                picture->SetFrame(frame);
                if (!picture->Load(input, hint)) {
                    error = where + picture->GetLastError();
                    return;
                }
            }
            if (!RunChain(*picture, index, error)) {
                error = where + error;
                return;
            }
            PrepareEncoding(*picture, format);
            if (together) {
                results.push_back(std::move(picture));
                continue;
            }
            const std::string framePath = frames > 1 ? NumberedPath(path, frame, frames) : path;
            if (!SavePicture(*picture, framePath, format, error)) {
                error = where + error;
                return;
            }
        }
        if (together) SaveFrames(results, path, format, error);
    }

    int OutputFormat(const std::string& path, const CPicture& picture) const {
        if (m_options.format) return *m_options.format;
        const int byName = SaveFormatOfPath(path);
        return byName >= 0 ? byName : picture.GetType();
    }

    bool RunChain(CPicture& picture, size_t input, std::string& error) const {
        // A frame keeps its timing through operations that make a new picture.
        const uint32_t delay = picture.GetFrameDelay();
        const uint8_t disposal = picture.GetDisposalMethod();
        const int loops = picture.GetLoops();
        for (size_t step = 0; step < m_options.chain.size(); ++step) {
            const STool& operation = *m_options.chain[step].operation;
            const CArguments args(operation.params, m_options.chain[step].given, m_settings, picture);
            SToolInput operationInput{picture, args, m_settings};
            std::string problem;
            bool done;
            if (operation.usesRandom) {
                std::lock_guard lock(g_random_lock);
                const uint32_t seed = StepSeed(m_seed, input, step);
                SetFixedRandomSeed(seed);
                SeedRandom(seed);
                done = operation.run(operationInput, problem);
            } else {
                done = operation.run(operationInput, problem);
            }
            if (!done) {
                error = operation.name + ": " + problem;
                return false;
            }
        }
        picture.SetFrameDelay(delay);
        picture.SetDisposalMethod(disposal);
        picture.SetLoops(loops);
        return true;
    }

    // The encoder settings of the output, and what it carries beside its pixels.
    void PrepareEncoding(CPicture& picture, int format) const {
        if (m_options.strip || m_settings.m_strip_metadata) picture.SetMetadata({});
        if (m_options.tiffCompression && format == FORMAT_TIF) picture.SetCodecOption(*m_options.tiffCompression);
        if (m_options.quality) picture.SetJpegQuality(static_cast<uint8_t>(*m_options.quality));
        else if (picture.GetJpegQuality() == 0) picture.SetJpegQuality(static_cast<uint8_t>(m_settings.m_jpeg_quality));
    }

    std::optional<int> SizeLimitKb() const {
        if (m_options.maxKb) return m_options.maxKb;
        if (m_settings.m_save_max) return m_settings.m_save_bytes;
        return std::nullopt;
    }

    bool SavePicture(CPicture& picture, const std::string& path, int format, std::string& error) const {
        const std::optional<int> limit = SizeLimitKb();
        const bool saved = format == FORMAT_JPG && limit ? SaveJpegWithinLimit(picture, path, JpegLimitBytes(*limit))
                                                         : picture.Save(path, format);
        if (!saved) error = picture.GetLastError();
        return saved;
    }

    static bool SaveFrames(const std::vector<std::unique_ptr<CPicture>>& frames, const std::string& path, int format,
                           std::string& error) {
        std::vector<CPicture*> pictures;
        for (const auto& frame : frames) pictures.push_back(frame.get());
        std::string encodeError;
        const bool saved = WriteFileAtomically(
            path, [&](CKitFile& file) { return CPicture::Encode(file, pictures, format, true, &encodeError); }, error);
        if (!saved && error.empty()) error = encodeError;
        return saved;
    }

    struct SPlan {
        std::string path;
        std::string problem;  // set when the input must not be written
    };

    const SBatchOptions& m_options;
    const CSettings& m_settings;
    const uint32_t m_seed;
    CReporter m_reporter;
    std::vector<SPlan> m_plans;
};

}  // namespace

uint32_t StepSeed(uint32_t seed, size_t input, size_t step) {
    // A 64-bit finaliser, so that neighbouring inputs and steps get unrelated seeds.
    uint64_t x = seed ^ (uint64_t{input} << 32) ^ (uint64_t{step} * 0x9E3779B97F4A7C15ull);
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return static_cast<uint32_t>(x ^ (x >> 31));
}

int RunBatch(const SBatchOptions& options, const CSettings& settings) {
    SetMaxPixels(options.maxPixels.value_or(PixelLimitOf(settings)));
    return CBatch(options, settings).Run();
}
