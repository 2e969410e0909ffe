#include "batch/batch_runner.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "batch/run_report.h"
#include "document/format_table.h"
#include "document/jpeg_size_limit.h"
#include "effects/random.h"
#include "kit/codecs/codec.h"
#include "kit/codecs/decode_memory.h"
#include "kit/codecs/frame_reader.h"
#include "kit/codecs/picture_files.h"
#include "kit/frame_source.h"
#include "kit/frames_budget.h"
#include "kit/picture.h"

namespace fs = std::filesystem;

namespace {

// The effects share one random generator; operations that draw from it run one at a time.
std::mutex g_random_lock;

// -o - writes to the standard output, which the writer streams into.
constexpr const char* kStandardOutputName = "-";
constexpr const char* kStandardOutput = "/dev/stdout";

bool HoldsSeveralPictures(int format) {
    const CCodec* codec = FindCodec(format);
    return codec && codec->HoldsSeveralPictures();
}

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
// push down; every input in the report file when there is one.
class CReporter {
public:
    CReporter(size_t total, bool quiet, const std::optional<std::string>& reportFile)
        : m_total(total), m_quiet(quiet), m_progress(!quiet && total > 1 && isatty(STDERR_FILENO)) {
        if (reportFile) m_report = std::make_unique<CRunReport>(*reportFile);
    }

    void Finished(const SInputOutcome& outcome) {
        if (m_report) m_report->Add(outcome);
        std::lock_guard lock(m_lock);
        if (outcome.status == InputStatus::Failed) {
            ClearLine();
            std::fprintf(stderr, "%s: %s: %s\n", kProgramName, PrintableName(outcome.path).c_str(),
                         PrintableName(outcome.error).c_str());
            ++m_failed;
        }
        if (outcome.status == InputStatus::Skipped) ++m_skipped;
        Finish(outcome.path);
    }

    void Close() {
        std::lock_guard lock(m_lock);
        ClearLine();
        if (m_quiet) return;
        if (m_failed > 0 && m_total > 1)
            std::fprintf(stderr, "%s: %zu of %zu files failed\n", kProgramName, m_failed, m_total);
        if (m_skipped > 0)
            std::fprintf(stderr, "%s: %zu of %zu files skipped: their outputs exist\n", kProgramName, m_skipped,
                         m_total);
    }

    // A report that could not be written counts as a failure, since the runner relies on it.
    bool AnyFailed() const { return m_failed > 0 || (m_report && m_report->Failed()); }

private:
    void Finish(const std::string& name) {
        ++m_done;
        if (!m_progress) return;
        ClearLine();
        std::fprintf(stderr, "[%zu/%zu] %s", m_done, m_total, PrintableName(name).c_str());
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
    size_t m_skipped = 0;
    bool m_line_shown = false;
    std::unique_ptr<CRunReport> m_report;
};

class CBatch {
public:
    CBatch(const SBatchOptions& options, const CSettings& settings)
        : m_options(options),
          m_settings(settings),
          m_seed(options.seed.value_or(static_cast<uint32_t>(std::time(nullptr)))),
          m_share(Share(options)),
          m_reporter(m_share.size(), options.quiet, options.reportFile) {
        PlanOutputs();
    }

    int Run() {
        const size_t count = m_share.size();
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        const size_t workers = std::min<size_t>(count, m_options.jobs ? m_options.jobs : cores);
        std::atomic<size_t> next{0};
        auto work = [&] {
            for (size_t n = next++; n < count; n = next++) RunFile(m_share[n]);
        };
        std::vector<std::thread> threads;
        for (size_t n = 1; n < workers; ++n) threads.emplace_back(work);
        work();
        for (std::thread& thread : threads) thread.join();
        m_reporter.Close();
        return m_reporter.AnyFailed() ? 1 : 0;
    }

private:
    // The inputs this worker runs, by position. The outputs are planned for all inputs, so that two
    // inputs of different workers cannot write the same output.
    static std::vector<size_t> Share(const SBatchOptions& options) {
        std::vector<size_t> share;
        for (size_t index = 0; index < options.inputs.size(); ++index)
            if (!options.shard || ShardOfPath(options.inputs[index], options.shard->count) == options.shard->index)
                share.push_back(index);
        return share;
    }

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
                plan.path = *m_options.outputFile == kStandardOutputName ? kStandardOutput : *m_options.outputFile;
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
        const auto start = std::chrono::steady_clock::now();
        SInputOutcome outcome;
        outcome.path = m_options.inputs[index];
        outcome.output = m_plans[index].path;
        try {
            outcome.error = m_plans[index].problem;
            if (!outcome.error.empty()) outcome.status = InputStatus::Failed;
            else if (m_options.skipExisting && outcome.output != kStandardOutput && Exists(outcome.output))
                outcome.status = InputStatus::Skipped;
            else ProcessFile(index, outcome);
        } catch (const std::exception& exception) {
            outcome.error = exception.what();
        }
        if (!outcome.error.empty()) outcome.status = InputStatus::Failed;
        outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        m_reporter.Finished(outcome);
    }

    static bool Exists(const std::string& path) {
        std::error_code ec;
        return fs::exists(path, ec);
    }

    // Loads the input (every frame with --all-frames), runs the chain on each frame and writes the
    // result: an error in outcome when it fails.
    void ProcessFile(size_t index, SInputOutcome& outcome) {
        std::string& error = outcome.error;
        const std::string& input = m_options.inputs[index];
        const std::string& path = m_plans[index].path;
        const int hint = std::max(OpenFormatOfPath(input), static_cast<int>(FORMAT_UNKNOWN));
        if (!m_options.maxPixels && !FitsInMemory(input, hint, error)) return;
        CPicture first;
        if (!LoadPicture(first, input, hint)) {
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
        // Frames in numbered files: the output counts as existing when every frame's file does.
        if (m_options.skipExisting && frames > 1 && !together) {
            bool allExist = true;
            for (long frame = 0; frame < frames && allExist; ++frame)
                allExist = Exists(NumberedPath(path, frame, frames));
            if (allExist) {
                outcome.status = InputStatus::Skipped;
                return;
            }
        }
        CFramesThroughChain source(*this, index, frames, format, first);
        if (together) {
            SaveFrames(source, path, format, error);
            return;
        }
        for (long frame = 0; frame < frames; ++frame) {
            CPicture* picture = source.Frame(frame, error);
            if (!picture) return;
            const std::string framePath = frames > 1 ? NumberedPath(path, frame, frames) : path;
            if (!SaveOutput(*picture, framePath, format, error)) {
                error = FramePrefix(frame, frames) + error;
                return;
            }
        }
    }

    // Refuses, before decoding, a picture that would take more than the set share of the machine's
    // memory; --max-pixels lets it through.
    bool FitsInMemory(const std::string& input, int hint, std::string& error) const {
        std::error_code ec;
        CDiskFile file;
        std::string openError;
        SDecodeNeed need;
        // What cannot be opened or measured here is left to the loading, which says why.
        if (!fs::is_regular_file(input, ec) || !OpenForReading(input, file, openError) ||
            !ReadDecodeNeed(file, hint, need))
            return true;
        const std::string excess = DecodeMemoryExcess(need, m_settings.m_decode_memory_percent);
        if (excess.empty()) return true;
        error = excess + "; --max-pixels " + std::to_string(uint64_t{need.width} * need.height) + " opens it";
        return false;
    }

    static std::string FramePrefix(long frame, long frames) {
        return frames > 1 ? "frame " + std::to_string(frame + 1) + ": " : "";
    }

    // An input's frames, each loaded, run through the chain and prepared for its encoder only when
    // asked for, so that one frame at a time is held, also while a multi-page output is written.
    class CFramesThroughChain final : public CFrameSource {
    public:
        CFramesThroughChain(const CBatch& batch, size_t input, long count, int format, CPicture& first)
            : m_batch(batch),
              m_input(input),
              m_format_read(first.GetType()),
              m_count(count),
              m_format(format),
              m_first(first) {}
        long Count() const override { return m_count; }
        CPicture* Frame(long frame, std::string& error) override {
            m_picture.reset();
            m_picture = std::make_unique<CPicture>();
            if (frame == 0) {
                m_picture->Swap(m_first);
            } else if (!ReadFrame(frame, error)) {
                error = FramePrefix(frame, m_count) + error;
                return nullptr;
            }
            if (!m_batch.RunChain(*m_picture, m_input, error)) {
                error = FramePrefix(frame, m_count) + error;
                return nullptr;
            }
            m_batch.PrepareEncoding(*m_picture, m_format);
            return m_picture.get();
        }

    private:
        // The later frames come from one reader, in one pass over the file.
        bool ReadFrame(long frame, std::string& error) {
            if (!m_reader) {
                m_reader = std::make_unique<CFrameReader>();
                if (!m_reader->Open(m_batch.m_options.inputs[m_input], m_format_read, error)) {
                    m_reader.reset();
                    return false;
                }
            }
            if (m_reader->Read(frame, *m_picture)) return true;
            error = m_picture->GetLastError();
            return false;
        }

        const CBatch& m_batch;
        const size_t m_input;
        const int m_format_read;
        const long m_count;
        const int m_format;
        CPicture& m_first;
        std::unique_ptr<CPicture> m_picture;
        std::unique_ptr<CFrameReader> m_reader;
    };

    int OutputFormat(const std::string& path, const CPicture& picture) const {
        if (m_options.format) return *m_options.format;
        const int byName = SaveFormatOfPath(path);
        return byName >= 0 ? byName : picture.GetType();
    }

    bool RunChain(CPicture& picture, size_t input, std::string& error) const {
        return RunToolSteps(
            m_options.chain, picture, m_settings,
            [this, input](size_t step, const std::function<bool()>& run) {
                std::lock_guard lock(g_random_lock);
                const uint32_t seed = StepSeed(m_seed, input, step);
                SetFixedRandomSeed(seed);
                SeedRandom(seed);
                return run();
            },
            error);
    }

    // The encoder settings of the output, and what it carries beside its pixels.
    void PrepareEncoding(CPicture& picture, int format) const {
        if (m_options.strip || m_settings.m_strip_metadata) picture.SetMetadata({});
        picture.SetDitherOnSave(m_settings.m_gif_dither);
        if (m_options.tiffCompression && format == FORMAT_TIF) picture.SetCodecOption(*m_options.tiffCompression);
        if (m_options.quality) picture.SetJpegQuality(static_cast<uint8_t>(*m_options.quality));
        else
            picture.SetJpegQuality(
                static_cast<uint8_t>(ChosenQuality(picture.GetJpegQuality(), m_settings.m_jpeg_quality)));
    }

    std::optional<int> SizeLimitKb() const {
        if (m_options.maxKb) return m_options.maxKb;
        if (m_settings.m_save_max) return m_settings.m_save_bytes;
        return std::nullopt;
    }

    bool SaveOutput(CPicture& picture, const std::string& path, int format, std::string& error) const {
        const std::optional<int> limit = SizeLimitKb();
        const bool saved = format == FORMAT_JPG && limit
                               ? SaveJpegWithinLimit(picture, path, JpegLimitBytes(*limit), {})
                               : SavePicture(picture, path, format);
        if (!saved) error = picture.GetLastError();
        return saved;
    }

    static bool SaveFrames(CFrameSource& frames, const std::string& path, int format, std::string& error) {
        std::string encodeError;
        const bool saved = WriteFileAtomically(
            path, [&](CKitFile& file) { return EncodePictures(file, frames, format, true, &encodeError); }, error);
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
    const std::vector<size_t> m_share;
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
    // Each step of a chain makes a new picture about as large as the one it replaces.
    const CPixelBufferReuse reuse;
    return CBatch(options, settings).Run();
}
