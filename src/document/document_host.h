#pragma once
// What a document needs from the user interface, and nothing more, so that every rule of the
// document runs without a window. The editor implements it with its windows; tests record the calls.
#include <string>

class CPictureDocument;
struct SFileDialogState;
struct SIconDialogState;

// Update hints: a plain repaint, or the picture was replaced or resized and views refit.
inline constexpr int HINT_REPAINT = 0;
inline constexpr int HINT_REFIT = 1025;

// Status bar panes a document writes.
inline constexpr int STATUS_PANE_PROMPT = 0;  // prompts and the pixel readout
inline constexpr int STATUS_PANE_TIME = 2;
inline constexpr int STATUS_PANE_SIZE = 3;
// The colour profile the picture's pixels are in, by name.
inline constexpr int STATUS_PANE_PROFILE = 7;

class CDocumentHost {
public:
    virtual ~CDocumentHost() = default;

    virtual void UpdateAllViews(CPictureDocument& doc, int hint) = 0;
    virtual void SetStatusPane(int pane, const std::string& text) = 0;
    // A message with an OK button: what went wrong, or a warning.
    virtual void ShowMessage(const std::string& text) = 0;
    // A message that only tells what was done; where the interface shows no difference, a message.
    virtual void ShowNotice(const std::string& text) { ShowMessage(text); }
    // A question with OK and Cancel; true for OK.
    virtual bool AskOkCancel(const std::string& text) = 0;
    // Modal file dialogs: the state comes filled in and goes back with what the user chose,
    // its values changed as the user typed them even when the dialog is cancelled. True for OK.
    virtual bool RunFileDialog(SFileDialogState& state) = 0;
    virtual bool RunIconDialog(SIconDialogState& state) = 0;
    // A new, untitled, visible picture document, owned by the interface; nullptr when none can be made.
    virtual CPictureDocument* NewDocument() = 0;
    // Called on an operation's progress thread for the document's first view: the percent done, and
    // that the operation is over (refit, redraw, show the status). They must only queue the news and
    // return at once; the interface drops news of a document that is gone.
    virtual void PostProgress(CPictureDocument& doc, int percent) = 0;
    virtual void PostOperationFinished(CPictureDocument& doc) = 0;
    virtual void SetWaitCursor(bool /*waiting*/) {}
    // A document was opened from or saved to this file.
    virtual void AddToRecentFileList(const std::string& /*path*/) {}
};
