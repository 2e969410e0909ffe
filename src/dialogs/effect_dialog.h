#pragma once
// The base of every effect dialog: the user edits the values, Preview shows the effect on the
// document's own picture, Apply keeps it as one undo step, Cancel (Escape, the close box) puts the
// picture back with the last preview on the redo side.
//
// A dialog derives from CEffectDialog, makes its controls and binds them to its members through
// Exchange() in template order, seeds and stores its members in LoadSettings/StoreSettings, and runs
// its effect in RunEffect. The opening command calls OpenEffectDialog<Dialog>(doc, parent).
#include <QDialog>
#include <memory>
#include <vector>

#include "catalogue/save_options.h"
#include "document/effect_session.h"
#include "effects/effect.h"
#include "platform/data_exchange.h"

class CPictureDocument;
class CDialogUnits;
class CImageButton;
class CSettings;

class CEffectDialog : public QDialog {
    Q_OBJECT
public:
    // The template ids of the three buttons every effect dialog has.
    static constexpr int kPreviewId = 1031;

    CPictureDocument& Document() const { return m_doc; }
    // True once Preview has changed the document's picture.
    bool Previewed() const;

    // The remembered values into the members and fields, and the members back: the opening
    // command's two halves.
    virtual void LoadSettings(const CSettings& settings) = 0;
    virtual void StoreSettings(CSettings& settings) const = 0;
    // Writes the members into the controls.
    void ShowValues() { m_exchange.Write(); }

    CImageButton* ApplyButton() const { return m_apply; }
    CImageButton* CancelButton() const { return m_cancel; }
    CImageButton* PreviewButton() const { return m_preview; }

    // Reads the controls, undoes the previous preview and applies the effect anew. False when a
    // value was refused or the effect failed (its message shown, the picture as it was).
    bool OnPreview();
    // Apply: a preview with the current values, kept; the dialog ends only when it worked.
    void accept() override;
    // Cancel: the opening picture back; the values that read are still remembered.
    void reject() override;

protected:
    CEffectDialog(CPictureDocument& doc, QWidget* parent);
    ~CEffectDialog() override;

    CDataExchange& Exchange() { return m_exchange; }
    // Places Apply, Cancel and Preview where the template has them (dialog units: x, y, w, h).
    struct SButtonPlace {
        int x, y, width, height;
    };
    void PlaceButtons(const CDialogUnits& units, SButtonPlace apply, SButtonPlace cancel, SButtonPlace preview);
    // The template's tab order: the fields as given, then Apply, Cancel and Preview. The first field
    // has the focus when the dialog opens.
    void SetTabOrder(const std::vector<QWidget*>& fields);

    // The effect with the members as arguments, on the document's current picture.
    virtual CEffectResult RunEffect(CPicture& source, std::unique_ptr<CPicture>& result) = 0;
    // False when the values just read must not run (Preview then stops without a word).
    virtual bool CanRun() const { return true; }

private:
    friend int RunEffectDialog(CEffectDialog& dialog);

    CPictureDocument& m_doc;
    CDataExchange m_exchange;
    // Open while the dialog runs; it keeps the document stretched and counts the previews.
    std::unique_ptr<CEffectSession> m_session;
    CImageButton* m_apply;
    CImageButton* m_cancel;
    CImageButton* m_preview;
};

// The opening command's contract, whatever the dialog: seeds the dialog from the settings, shows the
// picture fitted to the window while the dialog runs, writes every value back however it ended
// (Apply or Cancel) and restores the view's mode. Returns the dialog's result.
int RunEffectDialog(CEffectDialog& dialog);

// Opens the dialog on the document when an effect may run on it (a picture, no operation running);
// true when the dialog was applied.
template <class Dialog>
bool OpenEffectDialog(CPictureDocument& doc, QWidget* parent) {
    if (!CanRunEffect(doc)) return false;
    Dialog dialog(doc, parent);
    return RunEffectDialog(dialog) == QDialog::Accepted;
}

// The validation range the catalogue gives a parameter of the tool that the command runs.
SRange CatalogueRange(int command, const char* param);
