#pragma once
// The base of every effect dialog: the user edits the values, Preview shows the effect on the
// document's own picture, Apply keeps it as one undo step, Cancel (Escape, the close box) puts the
// picture back with the last preview on the redo side.
//
// A dialog is the layout of its command's catalogue tool: it makes each control through the field
// functions below, which bind it to the tool's parameter of that name (the control takes the name),
// and ends with Finish(). Ranges, the values the fields open with, the check of what was typed, the
// run of the effect and the write-back to the settings all come from the tool. The opening command
// calls OpenEffectDialog<Dialog>(doc, parent).
#include <QDialog>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/parameters.h"
#include "document/effect_session.h"
#include "document/font_record.h"
#include "effects/effect.h"
#include "platform/data_exchange.h"

class CPictureDocument;
class CColorButton;
class CImageButton;
class CImagePicker;
class CSpinEdit;
class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QRadioButton;
struct STool;

class CEffectDialog : public QDialog {
    Q_OBJECT
public:
    CPictureDocument& Document() const { return m_doc; }
    // True once Preview has changed the document's picture.
    bool Previewed() const;

    // The fields from the settings, as the tool takes its defaults from them (a preset value first).
    void Seed(const CSettings& settings);
    // The values the fields held when they were last read, by the tool's parameter names.
    std::map<std::string, ParamValue> Values() const;
    // Writes the values into the settings the tool remembers them in.
    void Remember(CSettings& settings) const;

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
    // command: the editor command whose catalogue tool the dialog runs.
    CEffectDialog(CPictureDocument& doc, int command, QWidget* parent);
    ~CEffectDialog() override;

    // ---- the fields, each bound to the tool's parameter of that name
    // An integer box with arrows; the arrows step within the parameter's arrow range.
    CSpinEdit* NumberField(const char* param);
    // A check box with its caption left of the box.
    QCheckBox* FlagField(const char* param, const char* text);
    CColorButton* ColourField(const char* param, const char* buttonText);
    QLineEdit* TextField(const char* param);
    // One radio button per choice (or per value of an integer from 0), named "<param>-<choice>".
    std::vector<QRadioButton*> RadioField(const char* param, const std::vector<const char*>& texts);
    // A picture file; a parameter that can be switched off takes a "use" check box with that text,
    // named "<param>-use". The picker keeps its file while switched off.
    CImagePicker* PictureField(const char* param, const char* title, const char* useText = nullptr);
    QCheckBox* UseBox(const char* param) const;
    // The font dialog's button, for the face, height, weight, italic, underline and colour parameters.
    struct SFontParams {
        const char* face;
        const char* height;
        const char* weight;
        const char* italic;
        const char* underline;
        const char* colour;
    };
    CImageButton* FontField(const char* text, SFontParams params);
    // A value the dialog opens with in place of the remembered one.
    void Preset(const char* param, ParamValue value);

    // ---- the layout, in the template's dialog units
    // Left whatever the control's own direction: the check boxes have their caption left of the box.
    static constexpr Qt::Alignment kAlignLeft = Qt::AlignLeft | Qt::AlignAbsolute;
    // A label for a field, named "<field>-label".
    QLabel* FieldLabel(const char* text, QWidget* field);
    // A row of a label and a field (and something right of it) at the grid's next row.
    static void AddRow(QGridLayout* grid, QWidget* label, QWidget* field, QWidget* extra = nullptr);
    // A picker's rows: its label or use box, the select button beside it or below, the thumbnail at
    // the right.
    enum class Select { Beside, Below };
    static void AddPickerRow(QGridLayout* grid, QWidget* label, CImagePicker* picker, Select select);
    int Units(int dialogUnitsAcross) const;
    // After every field is made: Apply, Preview and Cancel below the fields, the dialog at least
    // the template's size, and the tab order: the fields as given, then the three buttons. The
    // first field has the focus when the dialog opens.
    void Finish(QLayout* fields, int templateWidth, int templateHeight, const std::vector<QWidget*>& tabOrder);

private:
    friend int RunEffectDialog(CEffectDialog& dialog);

    // A bound parameter: how a value shows in the dialog and how the dialog gives it back.
    struct SBinding {
        const SParam* param;
        std::function<void(const ParamValue&)> show;
        std::function<ParamValue()> value;
    };
    struct SPicture {
        const SParam* param;
        CImagePicker* picker;
        const int* use;  // null when the picture cannot be switched off
    };
    const SParam& Param(const char* name) const;
    int& NewInt() { return m_ints.emplace_back(0); }
    CEffectResult RunTool(CPicture& source, std::unique_ptr<CPicture>& output) const;

    CPictureDocument& m_doc;
    const STool& m_tool;
    CDataExchange m_exchange;
    std::vector<SBinding> m_bindings;
    std::vector<SPicture> m_pictures;
    std::map<std::string, ParamValue> m_presets;
    std::map<std::string, QCheckBox*> m_use_boxes;
    // The members the data exchange reads into; a deque keeps them in place as fields are added.
    std::deque<int> m_ints;
    std::deque<std::string> m_texts;
    CFontRecord m_font;
    COLORREF m_font_colour = 0;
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
