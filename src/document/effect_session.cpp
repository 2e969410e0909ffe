#include "document/effect_session.h"

#include "document/document.h"
#include "document/document_host.h"

namespace {

// Runs the effect on the document's picture and takes its result; the step is already recorded.
bool ApplyEffect(CPictureDocument& doc, const CEffectRun& effect) {
    std::unique_ptr<CPicture> output;
    const CEffectResult result = effect(*doc.GetPicture(), output);
    if (!result.Ok()) {
        doc.Host().ShowMessage(result.Error());
        return false;
    }
    if (output) {
        // A new picture from an effect is still the same photo: its EXIF, XMP and profile stay.
        output->SetMetadata(doc.GetPicture()->GetMetadata());
        doc.SetPicture(std::move(output));
    }
    return true;
}

}  // namespace

bool CanRunEffect(const CPictureDocument& doc) { return doc.HasPicture() && !doc.IsBusy(); }

CEffectSession::CEffectSession(CPictureDocument& doc) : m_doc(doc), m_saved_stretch(doc.GetStretch()) {
    m_doc.SetStretch(true);
}

CEffectSession::~CEffectSession() { m_doc.SetStretch(m_saved_stretch); }

bool CEffectSession::Preview(const CEffectRun& effect) {
    if (!CanRunEffect(m_doc)) return false;
    if (m_previewed) m_doc.OnUndo();
    m_doc.SaveSnapshot();
    const bool applied = ApplyEffect(m_doc, effect);
    // A failed run takes its step back at once: the picture is the opening one again.
    m_previewed = applied;
    if (!applied) m_doc.WithdrawSnapshot();
    m_doc.UpdateAllViews(HINT_REPAINT);
    // Most effects change the picture's size.
    m_doc.UpdateStatusPanes();
    return applied;
}

bool CEffectSession::Apply(const CEffectRun& effect) {
    if (!Preview(effect)) return false;
    m_doc.UpdateAllViews(HINT_REPAINT);
    return true;
}

void CEffectSession::Cancel() {
    if (!m_previewed) return;
    m_doc.OnUndo();
    m_doc.UpdateAllViews(HINT_REPAINT);
    m_previewed = false;
}

bool RunDirectEffect(CPictureDocument& doc, const CEffectRun& effect) {
    if (!CanRunEffect(doc)) return false;
    doc.SaveSnapshot();
    if (!ApplyEffect(doc, effect)) {
        doc.WithdrawSnapshot();
        return false;
    }
    doc.UpdateAllViews(HINT_REPAINT);
    doc.UpdateStatusPanes();
    return true;
}
