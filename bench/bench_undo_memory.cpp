// Memory an undo step takes, and the time to record and take one back, for a 24-megapixel photo:
// a filter (blur), an effect that enlarges the picture (a solid frame) and a crop. A whole step of
// this picture is 72 MB; "bytes_per_step" is what a packed step holds in memory.
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

#include "document/history.h"
#include "effects/frames.h"
#include "photo.h"

namespace {

using Change = std::function<void(std::unique_ptr<CPicture>& picture)>;

void Blur(std::unique_ptr<CPicture>& picture) {
    const long kernel[] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    picture->Filter(kernel, 3, 9, 0);
}

void Frame(std::unique_ptr<CPicture>& picture) {
    SSolidFrameArgs settings;
    settings.thickness = 20;
    settings.paddingX = settings.paddingY = 40;
    std::unique_ptr<CPicture> output;
    if (SolidFrame(*picture, output, settings).Ok() && output) picture = std::move(output);
}

void Crop(std::unique_ptr<CPicture>& picture) {
    picture->Crop(100, 100, long(picture->GetWidth()) - 101, long(picture->GetHeight()) - 101);
}

// Records eight changes, each after the one before, as the editor does, then undoes them all.
void UndoSteps(benchmark::State& state, const Change& change) {
    const CPicture photo = MakePhoto();
    double perStep = 0, onDisk = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CUndoMemory memory([] { return uint64_t{1} << 40; });
        CUndoHistory history(memory);
        auto picture = std::make_unique<CPicture>(photo);
        state.ResumeTiming();
        for (int step = 0; step < CUndoHistory::kSlots; ++step) {
            history.Record(*picture);
            state.PauseTiming();
            change(picture);
            state.ResumeTiming();
        }
        // The two steps next to the current picture stay whole; the six others are packed.
        perStep = double(memory.BytesInMemory()) / CUndoHistory::kSlots;
        onDisk = double(memory.BytesOnDisk());
        std::string error;
        while (history.CanUndo()) history.Undo(picture, error);
        benchmark::DoNotOptimize(picture.get());
    }
    state.counters["bytes_per_step"] = perStep;
    state.counters["whole_step_bytes"] = double(photo.GetImageSize());
    state.counters["bytes_on_disk"] = onDisk;
}

}  // namespace

BENCHMARK_CAPTURE(UndoSteps, filter_blur, Change(Blur))->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(UndoSteps, effect_solid_frame, Change(Frame))->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(UndoSteps, crop, Change(Crop))->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
