#pragma once
// The document commands that ask for their values first, on the route of the active document
// before the document's own link: the rule is the document's; running one shows its dialog, then
// starts the tool on the worker (or, for Repair, Opacity, Combine and FFT, runs it at once).
#include <functional>
#include <vector>

#include "dialogs/channel_dialogs.h"
#include "platform/command_target.h"

class CPictureDocument;
class QWidget;
struct CWorkspaceBackgroundState;

class CParameterCommands : public CCommandTarget {
public:
    struct SContext {
        std::function<CPictureDocument*()> activeDocument;
        // Every open document in the order they were opened, for Combine and FFT.
        std::function<std::vector<SDocumentEntry>()> documents;
        QWidget* dialogParent;
        // The workspace's background choice, applied and repainted when Options ends with OK.
        CWorkspaceBackgroundState* background;
        std::function<void()> refreshWorkspace;
    };

    explicit CParameterCommands(SContext context) : m_context(std::move(context)) {}
    bool UpdateCommand(int id, SCommandUi& ui) override;
    void RunCommand(int id) override;

private:
    void RunToolDialog(CPictureDocument& doc, int id);
    void RunCombine(CPictureDocument& doc);
    void RunFft(CPictureDocument& doc);
    void RunOptions(CPictureDocument& doc);

    SContext m_context;
};
