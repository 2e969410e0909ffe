#pragma once
// How the border and effect tools change a document's picture. A dialog tool opens a session and
// calls Preview, Apply or Cancel; a direct command (shapes, random effect) runs once.
#include <functional>
#include <memory>

#include "effects/effect.h"

class CPictureDocument;

// Runs an effect on the source: a new picture in output, or output left empty when it worked in place.
using CEffectRun = std::function<CEffectResult(CPicture& source, std::unique_ptr<CPicture>& output)>;

// An effect command may start: the document has a picture and no operation runs on it.
bool CanRunEffect(const CPictureDocument& doc);

// One open effect dialog. While it lives the document shows its picture stretched to the window.
// However often Preview runs, the history holds one step for the dialog: the picture it opened on.
class CEffectSession {
public:
    explicit CEffectSession(CPictureDocument& doc);
    ~CEffectSession();
    CEffectSession(const CEffectSession&) = delete;
    CEffectSession& operator=(const CEffectSession&) = delete;

    // Undoes the previous preview, records a step and applies the effect to the document's picture.
    // False when the effect failed: the message is shown and the picture is as before.
    bool Preview(const CEffectRun& effect);
    // Previews with the current values and keeps the result; false (the dialog stays) when it failed.
    bool Apply(const CEffectRun& effect);
    // Puts the opening picture back; the last preview stays on the redo side.
    void Cancel();
    bool Previewed() const { return m_previewed; }

private:
    CPictureDocument& m_doc;
    bool m_saved_stretch;
    bool m_previewed = false;
};

// A direct effect command: one undo step, the effect, the views updated. Does nothing without a
// picture or while an operation runs; false when the effect failed (the message is shown).
bool RunDirectEffect(CPictureDocument& doc, const CEffectRun& effect);
