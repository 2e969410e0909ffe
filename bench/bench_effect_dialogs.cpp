// Preview in each effect dialog on a 6000 x 4000 picture, as the user sees it: the dialog reads its
// fields, undoes the previous preview, records the step, runs the effect, takes its picture and the
// view (1920 x 1080, fitted to the window as while a dialog is open) repaints.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTimer>
#include <memory>

#include "catalogue/settings.h"
#include "dialogs/blend_edges_dialog.h"
#include "dialogs/border3d_dialog.h"
#include "dialogs/box_dialog.h"
#include "dialogs/frame_dialog.h"
#include "document/app_state.h"
#include "document/document.h"
#include "document/document_host.h"
#include "photo.h"
#include "view/picture_view.h"

namespace {

constexpr int kWindowWidth = 1920, kWindowHeight = 1080;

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

template <class Dialog>
void Preview(benchmark::State& state) {
    CAppState app;
    LoadSettings(app.m_settings, {}, {});
    // The backgrounds are plain colours: no picture files are read.
    app.m_settings.m_frame_img = app.m_settings.m_drop_shadow_img = app.m_settings.m_blurEdge_img = 0;
    CBenchHost host;
    CPictureDocument document(app, host);
    static const CPicture photo = MakePhoto();
    document.SetPicture(std::make_unique<CPicture>(photo));
    CPictureView view(&document, nullptr);
    host.m_view = &view;
    view.resize(kWindowWidth, kWindowHeight);
    view.show();
    document.UpdateAllViews(HINT_REFIT);

    Dialog dialog(document, nullptr);
    // The measurement runs inside the dialog's own modal loop, as a click on Preview does.
    QTimer::singleShot(0, &dialog, [&] {
        for (auto _ : state) {
            if (!dialog.OnPreview()) state.SkipWithError("Preview failed");
            QCoreApplication::processEvents();
        }
        dialog.reject();
    });
    RunEffectDialog(dialog);
    state.SetItemsProcessed(state.iterations() * int64_t{kPhotoWidth} * kPhotoHeight);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const auto measure = [](const char* name, void (*run)(benchmark::State&)) {
        benchmark::RegisterBenchmark(name, run)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
    };
    measure("Preview/solid frame", Preview<CFrameDialog>);
    measure("Preview/drop shadow", Preview<CDropShadowDialog>);
    measure("Preview/3D border", Preview<C3DBorderDialog>);
    measure("Preview/indented box", Preview<CBoxDialog>);
    measure("Preview/blend edges", Preview<CBlendEdgesDialog>);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
