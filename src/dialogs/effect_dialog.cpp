/*
 * Binds a dialog's controls to the parameters of one catalogue tool and runs that tool on the
 * document's picture. The field functions add closures to m_bindings that move a value between
 * ParamValue and a member or control, and Finish lays the controls out. RunEffectDialog then seeds
 * the fields, opens the session and runs the dialog; Preview and Apply first read the controls
 * through m_exchange, then hand RunTool to the session. Integers, flags, radio choices and text
 * are therefore as fresh as the last read, whereas colours, picture paths and the font are taken
 * live.
 */
#include "dialogs/effect_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>
#include <stdexcept>

#include "catalogue/tools.h"
#include "dialogs/dialog_controls.h"
#include "dialogs/parameter_dialog.h"
#include "document/app_state.h"
#include "document/document.h"
#include "document/document_host.h"
#include "platform/colour_button.h"
#include "platform/dialog_units.h"
#include "platform/font_dialog.h"
#include "platform/image_button.h"
#include "platform/image_picker.h"
#include "platform/spin_edit.h"

namespace {
constexpr const char* kApplyText = "Apply";
constexpr const char* kCancelText = "Cancel";
constexpr const char* kPreviewText = "Preview";

// The templates' control sizes, in dialog units.
constexpr int kNumberWidth = 40;
constexpr int kButtonWidth = 54, kButtonHeight = 16;
constexpr int kColourWidth = 60, kColourHeight = 14;
constexpr int kSelectWidth = 50, kSelectHeight = 14;
constexpr int kThumbnailWidth = 37, kThumbnailHeight = 34;
constexpr int kMargin = 7;

// The wait cursor while an effect runs.
class CWaitCursor {
public:
    // Qt keeps override cursors on a stack, so this push needs exactly one pop; the destructor
    // gives it on every return path.
    CWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CWaitCursor() { QApplication::restoreOverrideCursor(); }
    // A copy would pop the cursor a second time.
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
};

// The dialog stores a reference to the tool, so an id without one has to stop construction here by
// throwing; there is no null state to test later.
const STool& CommandTool(int command) {
    const STool* tool = FindToolByCommand(command);
    if (!tool) throw std::logic_error("no tool runs command " + std::to_string(command));
    return *tool;
}
}  // namespace

// Makes only the three buttons; a derived constructor adds the fields and calls Finish, which
// sizes and places everything. The connections reach the virtual accept and reject, so a click on
// Apply or Cancel runs the overrides below.
CEffectDialog::CEffectDialog(CPictureDocument& doc, int command, QWidget* parent)
    : QDialog(parent),
      m_doc(doc),
      m_tool(CommandTool(command)),
      m_exchange(this),
      m_apply(new CImageButton(ButtonIcon::Ok, kApplyText, this)),
      m_cancel(new CImageButton(ButtonIcon::Cancel, kCancelText, this)),
      m_preview(new CImageButton(ButtonIcon::Preview, kPreviewText, this)) {
    m_apply->setObjectName(QStringLiteral("apply"));
    m_cancel->setObjectName(QStringLiteral("cancel"));
    m_preview->setObjectName(QStringLiteral("preview"));
    m_apply->setDefault(true);
    connect(m_apply, &QPushButton::clicked, this, &CEffectDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &CEffectDialog::reject);
    connect(m_preview, &QPushButton::clicked, this, &CEffectDialog::OnPreview);
}

CEffectDialog::~CEffectDialog() = default;

// False whenever no session is open, that is before RunEffectDialog opens one and after it closes
// it.
bool CEffectDialog::Previewed() const { return m_session && m_session->Previewed(); }

const SParam& CEffectDialog::Param(const char* name) const { return CatalogueParam(m_tool, name); }

// Typed numbers and arrows have separate limits: IntegerRange goes to the exchange, ArrowRange to
// the spin control.
CSpinEdit* CEffectDialog::NumberField(const char* param) {
    const SParam& declared = Param(param);
    auto* spin = new CSpinEdit(this);
    spin->setObjectName(QString::fromLatin1(param));
    spin->Edit()->setObjectName(QString::fromLatin1(param));
    spin->SetSpinRange(ArrowRange(declared));
    spin->setFixedWidth(Units(kNumberWidth));
    // The closures capture the int behind this reference, not the local name, so they stay valid
    // after the function returns for as long as m_ints keeps the element.
    int& member = NewInt();
    m_exchange.Integer(spin->Edit(), member, IntegerRange(declared));
    m_bindings.push_back({&declared,
                          [&member](const ParamValue& value) { member = static_cast<int>(std::get<long>(value)); },
                          [&member] { return ParamValue(long{member}); }});
    return spin;
}

// The state is an int for the exchange but a bool for the tool: true is stored as 1, and a nonzero
// member comes back as true.
QCheckBox* CEffectDialog::FlagField(const char* param, const char* text) {
    QCheckBox* box = LeftTextCheckBox(text, this);
    box->setObjectName(QString::fromLatin1(param));
    int& member = NewInt();
    m_exchange.Check(box, member);
    m_bindings.push_back({&Param(param), [&member](const ParamValue& value) { member = std::get<bool>(value) ? 1 : 0; },
                          [&member] { return ParamValue(member != 0); }});
    return box;
}

// Needs no member and no entry in m_exchange: the button itself holds the colour, so Values() sees
// a newly picked one without a read.
CColorButton* CEffectDialog::ColourField(const char* param, const char* buttonText) {
    auto* button = new CColorButton(this);
    button->setObjectName(QString::fromLatin1(param));
    button->setText(buttonText);
    const CDialogUnits units(*this);
    button->setFixedSize(units.ToPixels(kColourWidth, kColourHeight));
    m_bindings.push_back({&Param(param),
                          [button](const ParamValue& value) { button->SetColour(std::get<COLORREF>(value)); },
                          [button] { return ParamValue(button->Colour()); }});
    return button;
}

QLineEdit* CEffectDialog::TextField(const char* param) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QString::fromLatin1(param));
    std::string& member = m_texts.emplace_back();
    m_exchange.Text(edit, member);
    m_bindings.push_back({&Param(param), [&member](const ParamValue& value) { member = std::get<std::string>(value); },
                          [&member] { return ParamValue(member); }});
    return edit;
}

// Makes one button per text and works in positions. With declared choices the texts must not
// outnumber them, since at(i) throws; without choices position and value are the same, so three
// texts stand for 0, 1 and 2, and the first button's name ends in "-0".
std::vector<QRadioButton*> CEffectDialog::RadioField(const char* param, const std::vector<const char*>& texts) {
    const SParam& declared = Param(param);
    std::vector<QRadioButton*> buttons;
    for (size_t i = 0; i < texts.size(); ++i) {
        auto* button = new QRadioButton(texts[i], this);
        const QString choice =
            declared.choices.empty() ? QString::number(i) : QString::fromLatin1(declared.choices.at(i).name);
        button->setObjectName(QString::fromLatin1(param) + QLatin1Char('-') + choice);
        buttons.push_back(button);
    }
    int& index = NewInt();
    m_exchange.Radio({buttons.begin(), buttons.end()}, index);
    // A choice is ticked by its position among the choices, an integer by its value; no button
    // ticked gives -1, as it always has.
    m_bindings.push_back({&declared,
                          [&declared, &index](const ParamValue& value) {
                              // With choices whose values are 10 and 20, a stored 20 becomes index
                              // 1 here, and the closure below turns index 1 back into 20.
                              const long number = std::get<long>(value);
                              index =
                                  declared.choices.empty() ? static_cast<int>(number) : ChoiceIndex(declared, number);
                          },
                          [&declared, &index] {
                              // The test for a negative index has to come before the cast to
                              // size_t, which would turn -1 into a huge position and make at()
                              // throw.
                              if (declared.choices.empty() || index < 0) return ParamValue(long{index});
                              return ParamValue(declared.choices.at(static_cast<size_t>(index)).value);
                          }});
    return buttons;
}

// The picker holds the path and the optional box holds the switch, and the binding combines the
// two: switched off, Values() gives an empty optional although the picker still has its path.
// Without useText there is no switch and the picker's path is returned.
CImagePicker* CEffectDialog::PictureField(const char* param, const char* title, const char* useText) {
    const SParam& declared = Param(param);
    auto* picker = new CImagePicker(title, this);
    picker->setObjectName(QString::fromLatin1(param));
    picker->SelectButton()->setObjectName(QString::fromLatin1(param) + QStringLiteral("-select"));
    picker->ThumbnailButton()->setObjectName(QString::fromLatin1(param) + QStringLiteral("-thumbnail"));
    const CDialogUnits units(*this);
    picker->SelectButton()->setFixedSize(units.ToPixels(kSelectWidth, kSelectHeight));
    picker->ThumbnailButton()->setFixedSize(units.ToPixels(kThumbnailWidth, kThumbnailHeight));
    int* use = nullptr;
    if (useText) {
        QCheckBox* box = LeftTextCheckBox(useText, this);
        box->setObjectName(QString::fromLatin1(param) + QStringLiteral("-use"));
        // m_pictures and both closures keep this pointer, so the int must not move; null marks a
        // picture without a switch.
        use = &NewInt();
        m_exchange.Check(box, *use);
        m_use_boxes[param] = box;
    }
    m_pictures.push_back({&declared, picker, use});
    m_bindings.push_back({&declared,
                          [picker, use](const ParamValue& value) {
                              // An empty optional clears the switch but leaves the path alone;
                              // Seed then fills in the fallback file, if the parameter has one.
                              const auto& path = std::get<std::optional<std::string>>(value);
                              if (use) *use = path.has_value() ? 1 : 0;
                              if (path) picker->SetPath(*path);
                          },
                          [picker, use] {
                              if (use && !*use) return ParamValue(std::optional<std::string>());
                              return ParamValue(std::optional<std::string>(picker->Path()));
                          }});
    return picker;
}

// Throws for a parameter whose PictureField was given no use text or has not been made yet.
QCheckBox* CEffectDialog::UseBox(const char* param) const { return m_use_boxes.at(param); }

// One button stands for six bindings. The font dialog is handed m_font and m_font_colour directly,
// so its results bypass m_exchange and Values() needs no read to see them. A second font field in
// the same dialog would share the same font.
CImageButton* CEffectDialog::FontField(const char* text, SFontParams params) {
    auto* button = new CImageButton(ButtonIcon::Font, text, this);
    button->setObjectName(QString::fromLatin1(params.face));
    const CDialogUnits units(*this);
    button->setFixedSize(units.ToPixels(kButtonWidth, kButtonHeight));
    connect(button, &QPushButton::clicked, this, [this] { RunFontDialog(this, m_font, m_font_colour); });
    CFontRecord& font = m_font;
    m_bindings.push_back({&Param(params.face),
                          [&font](const ParamValue& value) { font.face = std::get<std::string>(value); },
                          [&font] { return ParamValue(font.face); }});
    m_bindings.push_back({&Param(params.height),
                          [&font](const ParamValue& value) { font.height = std::get<long>(value); },
                          [&font] { return ParamValue(font.height); }});
    m_bindings.push_back({&Param(params.weight),
                          [&font](const ParamValue& value) { font.weight = std::get<long>(value); },
                          [&font] { return ParamValue(font.weight); }});
    m_bindings.push_back({&Param(params.italic),
                          [&font](const ParamValue& value) { font.italic = std::get<bool>(value); },
                          [&font] { return ParamValue(font.italic); }});
    m_bindings.push_back({&Param(params.underline),
                          [&font](const ParamValue& value) { font.underline = std::get<bool>(value); },
                          [&font] { return ParamValue(font.underline); }});
    COLORREF& colour = m_font_colour;
    m_bindings.push_back({&Param(params.colour),
                          [&colour](const ParamValue& value) { colour = std::get<COLORREF>(value); },
                          [&colour] { return ParamValue(colour); }});
    return button;
}

// Seed looks the presets up, so they have to be set before RunEffectDialog. Setting a parameter
// twice keeps the last value.
void CEffectDialog::Preset(const char* param, ParamValue value) { m_presets[param] = std::move(value); }

// The name is built from the field's, so the field must already have its own.
QLabel* CEffectDialog::FieldLabel(const char* text, QWidget* field) {
    QLabel* label = Label(text, this);
    label->setObjectName(field->objectName() + QStringLiteral("-label"));
    return label;
}

// The row is taken once, before anything is added: the first widget raises rowCount(), and asking
// again would push the next one a row lower. A null widget leaves its cell empty.
void CEffectDialog::AddRow(QGridLayout* grid, QWidget* label, QWidget* field, QWidget* extra) {
    const int row = grid->rowCount();
    if (label) grid->addWidget(label, row, 0);
    if (field) grid->addWidget(field, row, 1, kAlignLeft);
    if (extra) grid->addWidget(extra, row, 2, kAlignLeft);
}

// Takes two rows either way, as the thumbnail spans both. A picker starting at row 3 has its
// thumbnail in rows 3 and 4, Below puts the select button in row 4, and the next AddRow uses row
// 5.
void CEffectDialog::AddPickerRow(QGridLayout* grid, QWidget* label, CImagePicker* picker, Select select) {
    const int row = grid->rowCount();
    grid->addWidget(label, row, 0, kAlignLeft);
    if (select == Select::Beside) grid->addWidget(picker->SelectButton(), row, 1, kAlignLeft);
    else grid->addWidget(picker->SelectButton(), row + 1, 0, kAlignLeft);
    grid->addWidget(picker->ThumbnailButton(), row, 2, 2, 1, Qt::AlignRight);
}

int CEffectDialog::Units(int dialogUnitsAcross) const {
    return CDialogUnits(*this).ToPixels(dialogUnitsAcross, 0).width();
}

// Call once, when the fields are already in their layout: the dialog's fixed size comes from the
// size hint, which depends on what the layout holds. The button sizes are set first for the same
// reason.
void CEffectDialog::Finish(QLayout* fields, int templateWidth, int templateHeight,
                           const std::vector<QWidget*>& tabOrder) {
    const CDialogUnits units(*this);
    for (QWidget* button :
         {static_cast<QWidget*>(m_apply), static_cast<QWidget*>(m_preview), static_cast<QWidget*>(m_cancel)})
        button->setFixedSize(units.ToPixels(kButtonWidth, kButtonHeight));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_apply);
    buttons->addStretch(1);
    buttons->addWidget(m_preview);
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    const int margin = units.ToPixels(kMargin, 0).width();
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->addLayout(fields);
    layout->addStretch(1);
    layout->addLayout(buttons);
    // Width and height are compared separately: a hint of 300 by 200 pixels against a template of
    // 280 by 240 gives 300 by 240.
    setFixedSize(layout->sizeHint().expandedTo(units.ToPixels(templateWidth, templateHeight)));

    std::vector<QWidget*> chain = tabOrder;
    // Tab goes Apply, Cancel, Preview, although Preview stands between the other two on screen.
    chain.insert(chain.end(), {m_apply, m_cancel, m_preview});
    // Links neighbours in pairs: two fields and the three buttons make four links.
    for (size_t i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
    if (!tabOrder.empty()) tabOrder.front()->setFocus();
}

// Requires the document to have a picture, because the defaults are worked out from it as well as
// from the settings.
void CEffectDialog::Seed(const CSettings& settings) {
    const CPresets presets(settings, *m_doc.GetPicture());
    for (const SBinding& binding : m_bindings) {
        const auto preset = m_presets.find(binding.param->name);
        binding.show(preset != m_presets.end() ? preset->second : presets.Value(*binding.param));
    }
    // A picture switched off still shows the file it would use.
    for (const SPicture& picture : m_pictures)
        if (picture.use && !*picture.use && picture.param->fallback.file)
            picture.picker->SetPath(picture.param->fallback.file(settings));
    // Has to come last: for integers, flags, radio buttons and text the closures have so far
    // changed only the members, and this copies them into the controls.
    m_exchange.Write();
}

std::map<std::string, ParamValue> CEffectDialog::Values() const {
    std::map<std::string, ParamValue> values;
    // If two bindings share a parameter name, emplace keeps the value of the first.
    for (const SBinding& binding : m_bindings) values.emplace(binding.param->name, binding.value());
    return values;
}

void CEffectDialog::Remember(CSettings& settings) const {
    // A picture switched off keeps its file for the next time: the file first, then the switch.
    for (const SPicture& picture : m_pictures)
        if (picture.use && !*picture.use && picture.param->fallback.store)
            picture.param->fallback.store(settings, std::optional<std::string>(picture.picker->Path()));
    StoreToolValues(m_tool, CArguments(m_tool.params, Values(), settings, *m_doc.GetPicture()), settings);
}

// The session is given this for both Preview and Apply. The arguments are built against source
// while the tool works on the copy in output; after a failure output is null and the tool's
// message goes back in the result.
CEffectResult CEffectDialog::RunTool(CPicture& source, std::unique_ptr<CPicture>& output) const {
    const CSettings& settings = m_doc.App().m_settings;
    const CArguments args(m_tool.params, Values(), settings, source);
    // The tool changes its own picture: a copy, so that a failed run leaves the document's as it was.
    output = std::make_unique<CPicture>(source);
    SToolInput input{*output, args, settings};
    std::string error;
    if (m_tool.run(input, error)) return CEffectResult::Done();
    output.reset();
    return CEffectResult::Failed(error);
}

// A refused value returns before the session is touched, so an earlier preview stays on the
// picture.
bool CEffectDialog::OnPreview() {
    if (!m_session || !m_exchange.Read()) return false;
    const CWaitCursor wait;
    return m_session->Preview(
        [this](CPicture& source, std::unique_ptr<CPicture>& output) { return RunTool(source, output); });
}

// Returning without QDialog::accept() keeps the dialog open, both for a refused value and for a
// failed run.
void CEffectDialog::accept() {
    if (!m_session || !m_exchange.Read()) return;
    bool applied = false;
    {
        // The inner block limits the wait cursor to the run, so it is gone before the dialog
        // closes or waits for another try.
        const CWaitCursor wait;
        applied = m_session->Apply(
            [this](CPicture& source, std::unique_ptr<CPicture>& output) { return RunTool(source, output); });
    }
    if (!applied) return;
    // Reached only when the effect was applied. The controls are not read again after the run, so
    // Values() still gives what it used.
    m_doc.RecordAppliedSteps({SToolStep{&m_tool, Values(), {}}});
    QDialog::accept();
}

// The read comes first because Remember runs after the dialog has closed and takes the members as
// they are then. Its outcome is not tested, so an entry that does not fit cannot keep the dialog
// from closing.
void CEffectDialog::reject() {
    m_exchange.ReadWhatFits();
    if (m_session) m_session->Cancel();
    QDialog::reject();
}

// Seeding precedes exec() so that the dialog appears with its fields filled. The session exists
// only around exec(), which is why the preview, accept and reject handlers test for it.
int RunEffectDialog(CEffectDialog& dialog) {
    CPictureDocument& doc = dialog.Document();
    CSettings& settings = doc.App().m_settings;
    dialog.Seed(settings);
    dialog.m_session = std::make_unique<CEffectSession>(doc);
    doc.UpdateAllViews(HINT_REPAINT);
    const int result = dialog.exec();
    dialog.Remember(settings);
    // Closed before the second repaint, so that the views draw the document without the session's
    // stretching.
    dialog.m_session.reset();
    doc.UpdateAllViews(HINT_REPAINT);
    return result;
}
