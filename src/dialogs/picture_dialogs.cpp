/*
 * Turns the catalogue's tools into dialogs and the dialogs' answers into tool requests.
 * MakeToolDialog maps a command to its dialog; tools with one number, integer or choice share
 * three general classes, and the others have a class of their own. A constructor reads its opening
 * values from the presets, binds its members to fields and calls Finish. After OK, Request builds
 * the parameter map from those members, not from the widgets, so it depends on accept having read
 * the fields first.
 */
#include "dialogs/picture_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include "catalogue/command_list.h"
#include "catalogue/tools.h"
#include "dialogs/resize_dialog.h"

namespace {

const SParam& Param(const STool& tool, const char* name) { return CatalogueParam(tool, name); }

// The chosen value; the preset when no button is ticked.
long ChoiceValue(const SParam& param, int index, long preset) {
    // The index counts the buttons from the top, so their texts must stand in the order of the
    // parameter's choices. Index -1, or one past the last choice, yields the preset.
    return index >= 0 && index < static_cast<int>(param.choices.size()) ? param.choices[size_t(index)].value : preset;
}

}  // namespace

// The preset is looked up through m_param, so the class has to declare m_param ahead of m_value:
// members are initialised in the order of declaration, not in the order written here.
CNumberDialog::CNumberDialog(const char* caption, const STool& tool, const char* param, const QString& label,
                             const CPresets& presets, QWidget* parent)
    : CToolDialog(caption, parent), m_tool(tool), m_param(Param(tool, param)), m_value(presets.Real(m_param)) {
    Exchange().Number(AddEdit(label, m_param), m_value, RealRange(m_param));
    Finish();
}

SToolRequest CNumberDialog::Request() const { return {&m_tool, {{m_param.name, m_value}}}; }

CIntegerDialog::CIntegerDialog(const char* caption, const STool& tool, const char* param, const QString& label,
                               const CPresets& presets, QWidget* parent)
    : CToolDialog(caption, parent), m_tool(tool), m_param(Param(tool, param)), m_value(presets.Integer(m_param)) {
    // The same parameter supplies the field and the range that is checked, so the two cannot drift
    // apart.
    Exchange().Integer(AddSpinEdit(label, m_param), m_value, IntegerRange(m_param));
    Finish();
}

// Widened to long because integer parameters are held as long and read back with std::get<long>;
// RunToolDialog does so for Opacity.
SToolRequest CIntegerDialog::Request() const { return {&m_tool, {{m_param.name, long{m_value}}}}; }

// m_preset is kept beside m_index so that Request has a value to fall back on when the index
// matches no choice. m_index is worked out from m_preset, which therefore has to be declared
// before it.
CChoiceDialog::CChoiceDialog(const char* caption, const STool& tool, const char* param,
                             const std::vector<QString>& texts, const CPresets& presets, QWidget* parent)
    : CToolDialog(caption, parent),
      m_tool(tool),
      m_param(Param(tool, param)),
      m_preset(presets.Integer(m_param)),
      m_index(ChoiceIndex(m_param, m_preset)) {
    Exchange().Radio(AddRadios({}, m_param, texts), m_index);
    Finish();
}

SToolRequest CChoiceDialog::Request() const {
    return {&m_tool, {{m_param.name, ChoiceValue(m_param, m_index, m_preset)}}};
}

CDecreaseBppDialog::CDecreaseBppDialog(const CPresets& presets, QWidget* parent)
    : CToolDialog("Decrease Bpp", parent),
      m_tool(CatalogueTool("decrease-bpp")),
      m_bpp_index(ChoiceIndex(Param(m_tool, "bpp"), presets.Integer(Param(m_tool, "bpp")))),
      m_palette(presets.Flag(Param(m_tool, "optimized")) ? 1 : 0),
      m_diffusion(presets.Flag(Param(m_tool, "error-diffusion")) ? 1 : 0) {
    Exchange().Radio(AddRadios(QStringLiteral("Bpp"), Param(m_tool, "bpp"), {"1", "4", "8"}), m_bpp_index);
    // The flag doubles as the button's position: 0 is "Standard" and 1 is "Optimized", which is
    // why Request compares m_palette with 1.
    Exchange().Radio(AddRadios(QStringLiteral("Palette"), Param(m_tool, "optimized"), {"Standard", "Optimized"}),
                     m_palette);
    Exchange().Check(AddCheck(QStringLiteral(" Error Diffusion"), QStringLiteral("error-diffusion")), m_diffusion);
    Finish();
}

SToolRequest CDecreaseBppDialog::Request() const {
    // Neither 8 nor 4 ticked means 1.
    return {&m_tool,
            {{"bpp", ChoiceValue(Param(m_tool, "bpp"), m_bpp_index, Param(m_tool, "bpp").choices.front().value)},
             {"optimized", m_palette == 1},
             {"error-diffusion", m_diffusion != 0}}};
}

// Opens in HSL mode, as m_mode starts at 0, the position of the first button. The fields of both
// tools are created and filled at once, and switching modes just enables one group and disables
// the other, so numbers typed in one mode are still there on coming back.
CColorizeDialog::CColorizeDialog(const CPresets& presets, QWidget* parent)
    : CToolDialog("Colorize", parent),
      m_colorize(CatalogueTool("colorize")),
      m_shift(CatalogueTool("shift-rgb")),
      m_mode(0),
      m_hue(presets.Integer(Param(m_colorize, "hue"))),
      m_saturation(presets.Integer(Param(m_colorize, "saturation"))),
      m_red(presets.Integer(Param(m_shift, "red"))),
      m_green(presets.Integer(Param(m_shift, "green"))),
      m_blue(presets.Integer(Param(m_shift, "blue"))) {
    // The two modes run two tools, and the buttons are named after them.
    const std::vector<QAbstractButton*> modes =
        AddRadios({}, {QString::fromStdString(m_colorize.name), QString::fromStdString(m_shift.name)}, {"HSL", "RGB"});
    Exchange().Radio(modes, m_mode);
    std::vector<QWidget*> hslFields, rgbFields;
    const auto bindInteger = [this](const QString& label, const SParam& param, int& member,
                                    std::vector<QWidget*>& group) {
        QLineEdit* edit = AddSpinEdit(label, param);
        Exchange().Integer(edit, member, IntegerRange(param));
        // The edit sits inside the spin field, so the parent is collected: disabling it takes the
        // arrows along with the edit.
        group.push_back(edit->parentWidget());
    };
    bindInteger(QStringLiteral("Hue: [0 : 255]"), Param(m_colorize, "hue"), m_hue, hslFields);
    bindInteger(QStringLiteral("Saturation: [0 : 255]"), Param(m_colorize, "saturation"), m_saturation, hslFields);
    bindInteger(QStringLiteral("Red [-255 : 255]"), Param(m_shift, "red"), m_red, rgbFields);
    bindInteger(QStringLiteral("Green [-255 : 255]"), Param(m_shift, "green"), m_green, rgbFields);
    bindInteger(QStringLiteral("Blue [-255 : 255]"), Param(m_shift, "blue"), m_blue, rgbFields);
    // Has to come before followMode runs, because it is the Write in Finish that ticks the button
    // for m_mode.
    Finish();
    // Only the chosen mode's fields take values.
    const auto followMode = [rgbMode = modes.back(), hslFields, rgbFields] {
        // Reads the state of the RGB button instead of the signal's argument, so one function
        // serves both buttons. With RGB ticked, hue and saturation are disabled and red, green and
        // blue enabled.
        for (QWidget* field : hslFields) field->setEnabled(!rgbMode->isChecked());
        for (QWidget* field : rgbFields) field->setEnabled(rgbMode->isChecked());
    };
    // The function outlives this constructor, which is why it captures copies of the two lists and
    // not references to them.
    for (QAbstractButton* mode : modes) connect(mode, &QAbstractButton::toggled, this, followMode);
    // Called once by hand: the buttons were set in Finish, before the connections existed, so no
    // signal has brought the fields in line yet.
    followMode();
}

SToolRequest CColorizeDialog::Request() const {
    // Mode 1 is the RGB button and runs shift-rgb with its three values; any other index runs
    // colorize. The values of the mode not chosen stay out of the request.
    if (m_mode == 1) return {&m_shift, {{"red", long{m_red}}, {"green", long{m_green}}, {"blue", long{m_blue}}}};
    return {&m_colorize, {{"hue", long{m_hue}}, {"saturation", long{m_saturation}}}};
}

// The combo is made in the initialiser list, so it heads the form, above Radius and Iterations. It
// is not bound to the data exchange: the constructor sets its index by hand and Accepted fetches
// it.
CRepairDialog::CRepairDialog(const CPresets& presets, QWidget* parent)
    : CToolDialog("Repair", parent),
      m_tool(CatalogueTool("repair")),
      m_space_box(AddCombo(QStringLiteral("Color Space"), Param(m_tool, "space"), kColourSpaceNames)),
      m_space_index(ChoiceIndex(Param(m_tool, "space"), presets.Integer(Param(m_tool, "space")))),
      m_radius(presets.Real(Param(m_tool, "radius"))),
      m_iterations(presets.Integer(Param(m_tool, "iterations"))) {
    m_space_box->setCurrentIndex(m_space_index);
    Exchange().Number(AddEdit(QStringLiteral("Radius"), Param(m_tool, "radius")), m_radius,
                      RealRange(Param(m_tool, "radius")));
    const SParam& iterations = Param(m_tool, "iterations");
    Exchange().Integer(AddSpinEdit(QStringLiteral("Iterations"), iterations), m_iterations, IntegerRange(iterations));
    Finish();
}

// Runs after the bound fields have been read, and copies the combo's position for Request. Without
// this step Request would go on using the position the dialog opened with.
bool CRepairDialog::Accepted() {
    m_space_index = m_space_box->currentIndex();
    return true;
}

SToolRequest CRepairDialog::Request() const {
    const SParam& space = Param(m_tool, "space");
    return {&m_tool,
            {{"radius", m_radius},
             {"iterations", long{m_iterations}},
             {"space", ChoiceValue(space, m_space_index, space.choices.front().value)}}};
}

// The caller owns the dialog and has to expect null for a command without one. The parameter names
// given here must exist in the catalogue, since CatalogueParam throws for an unknown one.
std::unique_ptr<CToolDialog> MakeToolDialog(int command, const CPresets& presets, QWidget* parent) {
    switch (command) {
    case ID_ROTATE:
        return std::make_unique<CNumberDialog>("Rotate", CatalogueTool("rotate"), "angle",
                                               QStringLiteral("Angle [degrees]"), presets, parent);
    case ID_GAMMA:
        // The label is built from the parameter the field checks against, so a changed range in
        // the catalogue shows in the text as well.
        return std::make_unique<CNumberDialog>(
            "Gamma", CatalogueTool("gamma"), "gamma",
            RangeLabel(QStringLiteral("Correction"), CatalogueParam(CatalogueTool("gamma"), "gamma")), presets, parent);
    case ID_THRESHOLD:
        return std::make_unique<CIntegerDialog>(
            "Threshold", CatalogueTool("threshold"), "level",
            RangeLabel(QStringLiteral("Level"), CatalogueParam(CatalogueTool("threshold"), "level")), presets, parent);
    case ID_ALPHA_OPACITY:
        return std::make_unique<CIntegerDialog>(
            "Opacity", CatalogueTool("opacity"), "level",
            RangeLabel(QStringLiteral("Level"), CatalogueParam(CatalogueTool("opacity"), "level")), presets, parent);
    case ID_INCREASE_BPP:
        // The vector is spelled out because make_unique cannot deduce a type from a bare brace
        // list. "4", "8" and "24" have to follow the catalogue's order of choices, as the position
        // alone selects the value.
        return std::make_unique<CChoiceDialog>("Increase Bpp", CatalogueTool("increase-bpp"), "bpp",
                                               std::vector<QString>{"4", "8", "24"}, presets, parent);
    case ID_DITHER:
        return std::make_unique<CChoiceDialog>(
            "Dither", CatalogueTool("dither"), "method",
            std::vector<QString>{"Floyd-Steinberg error diffusion", "Ordered dither"}, presets, parent);
    case ID_DECREASE_BPP: return std::make_unique<CDecreaseBppDialog>(presets, parent);
    case ID_COLORIZE: return std::make_unique<CColorizeDialog>(presets, parent);
    case ID_REPAIR: return std::make_unique<CRepairDialog>(presets, parent);
    case ID_RESIZE: return std::make_unique<CResizeDialog>(presets, parent);
    default: return nullptr;
    }
}
