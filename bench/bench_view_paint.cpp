// A full repaint of a 1920 x 1080 view of a 6000 x 4000 picture through the view's own paint path
// (hatch, picture, off-screen frame, copy to the window), rendered into an offscreen image, at
// zoom 1, the farthest zoom out, one half, 2.25 and stretched to the window; at zoom 1 and
// stretched also with a Display P3 profile, which the view converts to the display's colours.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <memory>
#include <vector>

#include "document/app_state.h"
#include "document/document.h"
#include "document/document_host.h"
#include "photo.h"
#include "support/metadata_fixtures.h"
#include "view/picture_view.h"
#include "view/zoom.h"

namespace {

constexpr int kWindowWidth = 1920, kWindowHeight = 1080;

// The view is the only window: updates go to it, nothing else is asked of the host.
class CBenchHost : public CDocumentHost {
public:
    CPictureView* m_view = nullptr;
    void UpdateAllViews(CPictureDocument&, int hint) override {
        if (m_view) m_view->OnUpdate(hint);
    }
    void SetStatusPane(int, const std::string&) override {}
    void ShowMessage(const std::string&) override {}
    bool AskOkCancel(const std::string&) override { return false; }
    bool RunFileDialog(SFileDialogState&) override { return false; }
    bool RunIconDialog(SIconDialogState&) override { return false; }
    CPictureDocument* NewDocument() override { return nullptr; }
    void PostProgress(CPictureDocument&, int) override {}
    void PostOperationFinished(CPictureDocument&) override {}
};

float FarthestZoomOut() {
    float zoom = kNormalZoom;
    while (CanZoomOut(zoom)) zoom = ZoomedOut(zoom);
    return zoom;
}

// zoom 0: stretched to the window. The view is scrolled to the middle of the picture.
void Repaint(benchmark::State& state, float zoom, bool profiled) {
    CAppState app;
    CBenchHost host;
    CPictureDocument document(app, host);
    static const CPicture photo = MakePhoto();
    auto picture = std::make_unique<CPicture>(photo);
    if (profiled) picture->SetMetadata({{}, {}, DisplayP3Profile()});
    document.SetPicture(std::move(picture));
    document.SetStretch(zoom == 0.0f);
    if (zoom != 0.0f) document.SetZoom(zoom);
    CPictureView view(&document, nullptr);
    host.m_view = &view;
    view.setFrameShape(QFrame::NoFrame);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.resize(kWindowWidth, kWindowHeight);
    view.show();
    document.UpdateAllViews(HINT_REFIT);
    view.horizontalScrollBar()->setValue(view.horizontalScrollBar()->maximum() / 2);
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum() / 2);
    if (view.viewport()->size() != QSize(kWindowWidth, kWindowHeight))
        state.SkipWithError("the view has the wrong size");

    QImage window(kWindowWidth, kWindowHeight, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        view.viewport()->render(&window);
        benchmark::DoNotOptimize(window.constBits());
    }
    state.SetItemsProcessed(state.iterations() * kWindowWidth * kWindowHeight);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::RegisterBenchmark("Repaint/zoom 1", Repaint, 1.0f, false)
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime()
        ->UseRealTime();
    benchmark::RegisterBenchmark("Repaint/zoom 0.0878", Repaint, FarthestZoomOut(), false)
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime()
        ->UseRealTime();
    benchmark::RegisterBenchmark("Repaint/zoom 0.5", Repaint, 0.5f, false)
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime()
        ->UseRealTime();
    benchmark::RegisterBenchmark("Repaint/zoom 2.25", Repaint, 2.25f, false)
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime()
        ->UseRealTime();
    benchmark::RegisterBenchmark("Repaint/stretch", Repaint, 0.0f, false)
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime()
        ->UseRealTime();
    benchmark::RegisterBenchmark("Repaint/zoom 1 Display P3", Repaint, 1.0f, true)
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime()
        ->UseRealTime();
    benchmark::RegisterBenchmark("Repaint/stretch Display P3", Repaint, 0.0f, true)
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime()
        ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
