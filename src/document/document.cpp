/*
 * Swaps, changes and reports on one picture on behalf of the user interface. A change goes
 * SaveSnapshot, edit, UpdateAllViews; a failed one goes back through WithdrawSnapshot. The
 * histogram is counted from the same picture, so the functions here wait for that count before
 * they replace it or let history do so. Undo, redo, snapshots and withdrawals raise one revision
 * counter, while m_saved follows whether the picture has reached a file.
 */
#include "document/document.h"

#include "document/app_state.h"
#include "document/document_host.h"
#include "document/naming.h"
#include "document/recovery_store.h"
#include "document/text_format.h"
#include "kit/colour_profile.h"

namespace {
// A 640 by 480 picture of 24 bits at zoom 1.0 reads "(640x480x24)  100%": the percentage is padded
// to four places.
constexpr const char* kSizePaneText = "(%dx%dx%d) %4.0f%%";
constexpr const char* kTimePaneText = "Time (s): %.3f";
}  // namespace

CPictureDocument::CPictureDocument(CAppState& app, CDocumentHost& host)
    : m_app(app), m_host(host), m_history(app.m_undo_memory) {}

CPictureDocument::~CPictureDocument() {
    // The operation calls back into this document, so it has to end before the count is waited for
    // and the members go.
    m_runner.Shutdown();
    m_histogram.WaitForCount();
    // A document closes only once the user has saved it or given its changes up.
    DropRecoveryCopy();
}

void CPictureDocument::DropRecoveryCopy() {
    if (m_app.m_recovery && !m_recovery_name.empty()) m_app.m_recovery->Remove(m_recovery_name);
    // Cleared even without a recovery store, so a second call, as when a saved document closes,
    // finds nothing to remove.
    m_recovery_name.clear();
}

std::unique_ptr<CPicture> CPictureDocument::ExchangePicture(std::unique_ptr<CPicture> picture) {
    m_histogram.WaitForCount();
    // After the swap the parameter holds the old picture, possibly null. No view is told and no
    // step recorded, which lets SaveCopy borrow the document briefly.
    std::swap(m_picture, picture);
    return picture;
}

bool CPictureDocument::CanReadPicture() {
    if (!m_picture) return false;
    if (IsBusy()) {
        // Only a running operation is worth a message; a missing picture is refused silently.
        m_host.ShowMessage(kBusyText);
        return false;
    }
    return true;
}

void CPictureDocument::SetPathName(const std::string& path) {
    // A name given relative to the working folder keeps meaning the same file wherever dialogs go.
    m_path_name = AbsolutePath(path);
    m_title = FileNamePart(path);
    m_host.AddToRecentFileList(m_path_name);
}

void CPictureDocument::SaveSnapshot() {
    // Every change of the picture starts here.
    m_histogram.WaitForCount();
    m_change_started = std::chrono::steady_clock::now();
    ++m_revision;
    // Kept for WithdrawSnapshot. There is one slot, so it answers for the latest snapshot alone.
    m_saved_before_snapshot = m_saved;
    if (m_picture && m_history.Record(*m_picture, m_sel_points)) m_saved = false;
}

void CPictureDocument::WithdrawSnapshot() {
    m_histogram.WaitForCount();
    std::string error;
    // Should the step not read back, it stays: Undo is then the way back.
    if (!m_history.Withdraw(m_picture, m_sel_points, error)) return;
    // Counts up rather than back, so the number seen during the failed change is not used again
    // for the restored picture.
    ++m_revision;
    m_saved = m_saved_before_snapshot;
}

void CPictureDocument::OnUndo() {
    if (!m_picture || IsBusy() || !m_history.CanUndo()) return;
    m_histogram.WaitForCount();
    std::string error;
    if (!m_history.Undo(m_picture, m_sel_points, error)) {
        m_host.ShowMessage(error);
        return;
    }
    ++m_revision;
    // The step may have other dimensions than the picture it replaces, so the views refit instead
    // of just repainting.
    UpdateAllViews(HINT_REFIT);
    UpdateStatusPanes();
}

void CPictureDocument::OnRedo() {
    if (!m_picture || IsBusy() || !m_history.CanRedo()) return;
    m_histogram.WaitForCount();
    std::string error;
    if (!m_history.Redo(m_picture, m_sel_points, error)) {
        m_host.ShowMessage(error);
        return;
    }
    ++m_revision;
    m_saved = false;
    UpdateAllViews(HINT_REFIT);
    UpdateStatusPanes();
}

void CPictureDocument::OnStretchMode() {
    m_stretch = !m_stretch;
    UpdateAllViews(HINT_REPAINT);
}

void CPictureDocument::MeasureTime(int stop) {
    const auto now = std::chrono::steady_clock::now();
    // Any value but 0 stops the timer. The start time is kept, so a second stop measures from the
    // same start.
    if (stop == 0) m_counter_start = now;
    else m_elapsed = std::chrono::duration<float>(now - m_counter_start).count();
}

void CPictureDocument::RecordAppliedSteps(const std::vector<SToolStep>& steps) {
    std::lock_guard lock(m_applied_guard);
    m_applied_steps.insert(m_applied_steps.end(), steps.begin(), steps.end());
}

std::vector<SToolStep> CPictureDocument::AppliedSteps() const {
    std::lock_guard lock(m_applied_guard);
    // The copy is made while the lock is held, so the caller can walk the list as the worker adds
    // to the original.
    return m_applied_steps;
}

void CPictureDocument::PostProgress(int percent) { m_host.PostProgress(*this, percent); }

void CPictureDocument::PostOperationFinished() { m_host.PostOperationFinished(*this); }

void CPictureDocument::UpdateStatusPanes() {
    if (!m_picture) {
        // Another picture's facts must not stay on show.
        for (const int pane : {STATUS_PANE_SIZE, STATUS_PANE_TIME, STATUS_PANE_PROFILE}) m_host.SetStatusPane(pane, {});
        return;
    }
    m_host.SetStatusPane(
        STATUS_PANE_SIZE,
        FormatText(kSizePaneText, static_cast<int>(m_picture->GetWidth()), static_cast<int>(m_picture->GetHeight()),
                   static_cast<int>(m_picture->GetBpp()), static_cast<double>(m_zoom * 100.0f)));
    m_host.SetStatusPane(STATUS_PANE_TIME, FormatText(kTimePaneText, static_cast<double>(m_elapsed.load())));
    m_host.SetStatusPane(STATUS_PANE_PROFILE, IccProfileDescription(m_picture->GetMetadata().icc));
}

void CPictureDocument::UpdateAllViews(int hint) {
    // Marked before the host is told, so a view that redraws at once already finds the old counts
    // out of date.
    m_histogram.PictureChanged();
    m_host.UpdateAllViews(*this, hint);
}
