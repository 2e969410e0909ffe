#pragma once
// One link of the command route (view, document, main frame, application): it says whether it
// handles a command, in what state, and runs it.
#include <QString>
#include <functional>

class CPictureDocument;
class QWidget;

// A command id with its menu text, as the layers that own commands list them.
struct SCommandText {
    int id;
    const char* text;
};

struct SCommandUi {
    bool enabled = false;
    bool checked = false;
    // Empty keeps the action's table text.
    QString text;
};

class CCommandTarget {
public:
    virtual ~CCommandTarget() = default;
    // False when the command is not this target's; the route asks the next one.
    virtual bool UpdateCommand(int id, SCommandUi& ui) = 0;
    // Called only for a command this target handles and has just reported enabled.
    virtual void RunCommand(int id) = 0;
};

// A link that works on the active document and opens its dialogs over one window.
class CActiveDocumentTarget : public CCommandTarget {
public:
    using ActiveDocument = std::function<CPictureDocument*()>;
    CActiveDocumentTarget(ActiveDocument activeDocument, QWidget* dialogParent)
        : m_active_document(std::move(activeDocument)), m_dialog_parent(dialogParent) {}

protected:
    CPictureDocument* ActiveDocumentNow() const { return m_active_document(); }
    QWidget* DialogParent() const { return m_dialog_parent; }

private:
    ActiveDocument m_active_document;
    QWidget* m_dialog_parent;
};
