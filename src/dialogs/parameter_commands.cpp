/*
 * Collects values from the user for the commands that need them and passes them on to the active
 * document. UpdateCommand answers for the ids in kCommands with the state EvaluateCommand gives;
 * RunCommand picks the dialog, which is a fixed one for Combine, FFT and Options and comes from
 * MakeToolDialog otherwise. The dialogs are modal and live for one run, so their values are read
 * after exec returns and before the dialog is destroyed.
 */
#include "dialogs/parameter_commands.h"

#include <algorithm>

#include "catalogue/command_list.h"
#include "dialogs/options_dialog.h"
#include "dialogs/picture_dialogs.h"
#include "document/app_state.h"
#include "document/command_dispatch.h"
#include "document/commands.h"
#include "document/document.h"
#include "document/picture_commands.h"
#include "document/workspace_background.h"
#include "kit/codecs/codec.h"

namespace {

// UpdateCommand turns down an id that is not listed here, so a new dialog needs its id in this
// list as well as in MakeToolDialog or the switch of RunCommand.
constexpr int kCommands[] = {ID_ROTATE,    ID_RESIZE,   ID_DECREASE_BPP, ID_INCREASE_BPP, ID_DITHER,
                             ID_THRESHOLD, ID_COLORIZE, ID_GAMMA,        ID_REPAIR,       ID_ALPHA_OPACITY,
                             ID_COMBINE,   ID_FFT,      ID_OPTIONS};

bool Handles(int id) { return std::find(std::begin(kCommands), std::end(kCommands), id) != std::end(kCommands); }

}  // namespace

bool CParameterCommands::UpdateCommand(int id, SCommandUi& ui) {
    CPictureDocument* doc = m_context.activeDocument();
    if (!doc || !Handles(id)) return false;
    const SCommandState state = EvaluateCommand(*doc, id);
    ui.enabled = state.enabled;
    ui.text = QString::fromStdString(state.text);
    return true;
}

// The picture is checked here because RunToolDialog and RunOptions dereference GetPicture()
// without a test of their own.
void CParameterCommands::RunCommand(int id) {
    CPictureDocument* doc = m_context.activeDocument();
    if (!doc || !doc->HasPicture()) return;
    switch (id) {
    case ID_COMBINE: RunCombine(*doc); break;
    case ID_FFT: RunFft(*doc); break;
    case ID_OPTIONS: RunOptions(*doc); break;
    default: RunToolDialog(*doc, id); break;
    }
}

void CParameterCommands::RunToolDialog(CPictureDocument& doc, int id) {
    CSettings& settings = doc.App().m_settings;
    // The CPresets is a temporary that ends with this statement, so a dialog has to copy its
    // opening values in the constructor and keep no reference to it.
    const std::unique_ptr<CToolDialog> dialog =
        MakeToolDialog(id, CPresets(settings, *doc.GetPicture()), m_context.dialogParent);
    if (!dialog) return;
    const bool ok = dialog->exec() == QDialog::Accepted;
    dialog->RememberValues(settings);
    if (!ok) {
        // Opacity repaints after Cancel as after OK.
        if (id == ID_ALPHA_OPACITY) SetOpacity(doc, std::nullopt);
        return;
    }
    const SToolRequest request = dialog->Request();
    const auto& values = request.values;
    switch (id) {
    // std::get throws when the value is held as another type, so Request must deliver "level" as a
    // long.
    case ID_ALPHA_OPACITY: SetOpacity(doc, static_cast<uint8_t>(std::get<long>(values.at("level")))); break;
    case ID_REPAIR:
        RepairPicture(doc, static_cast<float>(std::get<double>(values.at("radius"))),
                      std::get<long>(values.at("iterations")), std::get<long>(values.at("space")));
        break;
    default: StartToolOperation(doc, *request.tool, values); break;
    }
}

void CParameterCommands::RunCombine(CPictureDocument& doc) {
    CCombineDialog dialog(m_context.documents(), m_context.dialogParent);
    if (dialog.exec() == QDialog::Accepted) CombineChannels(doc, dialog.Choice());
}

void CParameterCommands::RunFft(CPictureDocument& doc) {
    CFftDialog dialog(m_context.documents(), m_context.dialogParent);
    if (dialog.exec() == QDialog::Accepted) FourierTransform(doc, dialog.Choice());
}

void CParameterCommands::RunOptions(CPictureDocument& doc) {
    CPicture& picture = *doc.GetPicture();
    CSettings& settings = doc.App().m_settings;
    COptionsDialog::SValues values;
    // The settings' quality counts by its low byte alone: 0x15A, for instance, goes in as 0x5A,
    // which is 90.
    values.quality = ChosenQuality(picture.GetJpegQuality(), settings.m_jpeg_quality & 0xFF);
    values.xdpi = static_cast<int>(picture.GetXDPI());
    values.ydpi = static_cast<int>(picture.GetYDPI());
    values.encode_option = static_cast<int>(picture.GetCodecOption());
    values.background = settings.m_bg_choice;
    values.grey = settings.m_bg_grey ? 1 : 0;
    values.path = settings.m_bg_image;
    COptionsDialog dialog(values, m_context.dialogParent);
    if (dialog.exec() != QDialog::Accepted) return;

    // The dialog worked on its own copy of the values, so Cancel has left picture and settings as
    // they were.
    const COptionsDialog::SValues& chosen = dialog.Values();
    picture.SetJpegQuality(static_cast<uint8_t>(chosen.quality));
    picture.SetXDPI(chosen.xdpi);
    picture.SetYDPI(chosen.ydpi);
    picture.SetCodecOption(static_cast<uint32_t>(chosen.encode_option));
    settings.m_bg_choice = chosen.background;
    settings.m_bg_grey = chosen.grey != 0;
    settings.m_bg_image = chosen.path;
    // The background is prepared from the settings exactly as at start-up, then applied at once.
    *m_context.background = PrepareWorkspaceBackground(settings);
    // Set after the assignment above, which replaces the whole state and would overwrite an
    // earlier flag.
    m_context.background->m_refresh = true;
    m_context.refreshWorkspace();
}
