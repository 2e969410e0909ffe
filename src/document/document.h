#pragma once
// CPictureDocument: one open picture with its undo history, its name, its view state and the operation
// that may be running on it. It meets the user interface only through CDocumentHost.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "catalogue/tool_step.h"
#include "document/histogram.h"
#include "document/history.h"
#include "document/mouse_tool_state.h"
#include "document/operation_runner.h"
#include "kit/picture.h"

class CAppState;
class CDocumentHost;

class CPictureDocument final : public COperationTarget {
public:
    CPictureDocument(CAppState& app, CDocumentHost& host);
    // Stops a running operation and waits for its threads before anything is freed.
    ~CPictureDocument();
    CPictureDocument(const CPictureDocument&) = delete;
    CPictureDocument& operator=(const CPictureDocument&) = delete;

    CAppState& App() { return m_app; }
    CDocumentHost& Host() { return m_host; }

    // ---- the picture; none until a load or a command gives it one
    CPicture* GetPicture() override { return m_picture.get(); }
    const CPicture* GetPicture() const { return m_picture.get(); }
    bool HasPicture() const { return m_picture != nullptr; }
    // The old picture is deleted.
    void SetPicture(std::unique_ptr<CPicture> picture) {
        m_histogram.WaitForCount();
        m_picture = std::move(picture);
    }
    // Puts picture in place and hands back the old one.
    std::unique_ptr<CPicture> ExchangePicture(std::unique_ptr<CPicture> picture);

    // ---- name and modified state
    const std::string& GetTitle() const { return m_title; }
    void SetTitle(const std::string& title) { m_title = title; }
    const std::string& GetPathName() const { return m_path_name; }
    // Records the file the document belongs to and titles the document with the file's name.
    void SetPathName(const std::string& path);
    bool IsModified() const { return m_modified; }
    void SetModifiedFlag(bool modified) { m_modified = modified; }
    // The picture has been saved since the last recorded change.
    bool IsSaved() const { return m_saved; }
    // The picture was never written to a file and cannot be read again from where it came (new,
    // pasted, captured, scanned, downloaded, split): closing it loses it.
    bool ExistsOnlyInMemory() const { return m_path_name.empty() && !m_readable_again; }
    // The picture can be read again from where it came though it has no file of its own (a further
    // frame of an open file, a built-in sample).
    void MarkReadableAgain() { m_readable_again = true; }
    // The picture came back from a recovery copy and has not been saved since: it counts as changed.
    bool IsRecovered() const { return m_recovered; }
    void MarkRecovered() { m_recovered = true; }

    // ---- recovery copies
    // Counts the changes of the picture (recorded steps, undos and redos).
    uint64_t Revision() const { return m_revision.load(); }
    // When the last recorded change began.
    std::chrono::steady_clock::time_point ChangeStarted() const { return m_change_started.load(); }
    // The name of the document's recovery copy; empty until one is written.
    const std::string& RecoveryName() const { return m_recovery_name; }
    void SetRecoveryName(const std::string& name) { m_recovery_name = name; }

    // ---- files (document_io.cpp)
    bool OnNewDocument();
    // File > New: a 24-bit picture of one colour; a size the kit refuses is said and changes nothing.
    bool MakeBlankPicture(uint32_t width, uint32_t height, COLORREF background);
    // Reads the file; a file with several frames offers one more document per further frame.
    // chosenFormat: the type picked in the Open dialog; any other value (the all-formats row) lets
    // the name's extension decide.
    bool OnOpenDocument(const std::string& path, int chosenFormat = -1);
    // Writes the picture in the format the name's extension gives.
    bool OnSaveDocument(const std::string& path);
    // Save (path given) and Save As (path empty): asks for a name where needed, then writes.
    bool DoSave(const std::string& path, bool replace);
    void OnDuplicate();

    // ---- thumbnail and icon files (document_export.cpp); the document itself does not change
    void OnCreateThumbnail();
    // Save as an Icon: asks for a name and an icon size and writes a square copy.
    bool DoSaveIcon();

    // ---- history
    // Records an undo step; call it just before the picture changes.
    void SaveSnapshot() override;
    // The change the last step was recorded for failed: the picture goes back to that step, which is
    // forgotten, so a failure costs no place in the history.
    void WithdrawSnapshot() override;
    void OnUndo();
    void OnRedo();
    const CUndoHistory& History() const { return m_history; }

    // ---- view state
    bool GetStretch() const { return m_stretch; }
    void SetStretch(bool stretch) { m_stretch = stretch; }
    void OnStretchMode();
    float GetZoom() const { return m_zoom; }
    void SetZoom(float zoom) { m_zoom = zoom; }
    // The polygon the select tool draws, in unzoomed picture coordinates with rows from the top.
    std::vector<SPoint>& SelectionPoints() { return m_sel_points; }
    const std::vector<SPoint>& SelectionPoints() const { return m_sel_points; }

    // ---- mouse tools
    CTool GetTool() const { return m_tool; }
    void SetTool(CTool tool) { m_tool = tool; }
    // The pick the next left click in a view makes; None when no pick waits.
    CPickKind PendingPick() const { return m_wait_click; }
    void SetPendingPick(CPickKind kind) { m_wait_click = kind; }
    const CTextStamp& TextStamp() const { return m_text_stamp; }
    void SetTextStamp(const CTextStamp& stamp) { m_text_stamp = stamp; }

    // ---- timing and status
    // 0 starts the operation timer, 1 stops it and keeps the seconds in between.
    void MeasureTime(int stop) override;
    // The running operation's news, for the document's first view.
    void PostProgress(int percent) override;
    void PostOperationFinished() override;
    // Size, depth and zoom in the size pane, the last timed span in the time pane.
    void UpdateStatusPanes();
    // Every update marks the histogram out of date: each change of the picture ends in one.
    void UpdateAllViews(int hint);

    // ---- histogram of the picture, counted for the histogram bar
    CHistogramState& Histogram() { return m_histogram; }
    const CHistogramState& Histogram() const { return m_histogram; }

    // ---- filter operations on the worker thread
    // Busy from the start of an operation until its worker has finished.
    bool IsBusy() const { return m_runner.IsBusy(); }
    bool StartOperation(OperationJob job) { return m_runner.Start(std::move(job)); }
    // Why the last operation failed, once; empty when it worked or was cancelled.
    std::string TakeOperationFailure() { return m_runner.TakeFailure(); }

    // ---- the catalogue tools applied to the picture since it was opened, for a recipe made of them
    // Called from the worker too. Undo does not take a step back out: the list says what was done.
    void RecordAppliedSteps(const std::vector<SToolStep>& steps);
    std::vector<SToolStep> AppliedSteps() const;

    // Shown when a command that reads the picture meets a running operation.
    static constexpr const char* kBusyText =
        "An operation is still running on this picture; try again when it has finished.";

private:
    // There is a picture and no operation is changing it; the user is told when one is.
    bool CanReadPicture();
    // The name a derived picture's name is made from: the picture's file, or a name from its title.
    std::string DerivedPictureBase() const;
    // Tells the user and answers true when path is the picture's own file.
    bool RefuseOwnFile(const std::string& path);
    // A copy of the picture that the command's tool has run on with the values the settings hold; null,
    // after telling the user why, when the tool refused.
    std::unique_ptr<CPicture> DerivedCopy(int command);
    // Makes copy the picture for the length of one save, then puts the document's own picture back.
    bool SaveCopy(std::unique_ptr<CPicture> copy, const std::string& path);
    // The picture no longer needs its recovery copy: it was saved, or is closing.
    void DropRecoveryCopy();

    CAppState& m_app;
    CDocumentHost& m_host;

    std::unique_ptr<CPicture> m_picture;
    CUndoHistory m_history;
    std::atomic<bool> m_saved{false};
    bool m_saved_before_snapshot = false;
    bool m_recovered = false;
    bool m_readable_again = false;
    std::atomic<uint64_t> m_revision{0};
    std::atomic<std::chrono::steady_clock::time_point> m_change_started{};
    std::string m_recovery_name;

    std::string m_title;
    std::string m_path_name;
    bool m_modified = false;

    bool m_stretch = false;
    float m_zoom = 1.0f;
    std::vector<SPoint> m_sel_points;
    CTool m_tool = CTool::Move;
    CPickKind m_wait_click = CPickKind::None;
    CTextStamp m_text_stamp;
    CHistogramState m_histogram;

    std::chrono::steady_clock::time_point m_counter_start;
    std::atomic<float> m_elapsed{0.0f};

    mutable std::mutex m_applied_guard;
    std::vector<SToolStep> m_applied_steps;

    COperationRunner m_runner{*this};
};
