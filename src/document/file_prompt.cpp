/*
 * Fills in the state of the file dialogs, lets the host run them and carries the user's choices
 * back. Image and thumbnail prompts share RunPictureDialog; the icon prompt has a dialog of its
 * own. File name and format change only on OK, whereas the size limit, thumbnail size and icon
 * size go to the settings even after Cancel. Filter positions count from 1 within the list
 * FileFilters built, so a position means something only together with that same list.
 */
#include "document/file_prompt.h"

#include "catalogue/command_list.h"
#include "catalogue/tools.h"
#include "document/app_state.h"
#include "document/document_host.h"
#include "document/format_table.h"
#include "document/naming.h"

std::vector<SFileFilter> FileFilters(bool open) {
    std::vector<SFileFilter> filters;
    // The table's order becomes the order of the dialog's rows, and with it the positions used
    // below.
    for (const SFormatRow& row : FormatTable())
        if (open ? row.open : row.save) filters.push_back({row.filter_name, row.patterns, row.id});
    return filters;
}

// For filters BMP, GIF, JPG, a search for JPG matches at i = 2 and returns 3. A format that is not
// listed selects the first row.
int FilterPosition(const std::vector<SFileFilter>& filters, int format) {
    for (size_t i = 0; i < filters.size(); ++i)
        if (filters[i].format == format) return static_cast<int>(i) + 1;
    return 1;
}

namespace {

// The reverse of FilterPosition: position 3 reads filters[2]. A position outside the list falls
// back to the first row, so the list must not be empty.
int FormatAtPosition(const std::vector<SFileFilter>& filters, int position) {
    return position >= 1 && position <= static_cast<int>(filters.size()) ? filters[position - 1].format
                                                                         : filters.front().format;
}

}  // namespace

namespace {

// The dialog's choices that every picture file dialog shares; the settings' size limit is written back
// however it ended.
bool RunPictureDialog(CAppState& app, CDocumentHost& host, SFileDialogState& dialog, std::string& fileName, int* format,
                      int* quality) {
    CSettings& settings = app.m_settings;
    dialog.m_title = dialog.m_open ? "Open image file" : "Save image file";
    if (!dialog.m_open && quality) dialog.m_quality = *quality;
    // A null or unknown format selects BMP, both for the filter row and for the default extension.
    const int shownFormat = format && *format != FORMAT_UNKNOWN ? *format : FORMAT_BMP;
    dialog.m_filters = FileFilters(dialog.m_open);
    dialog.m_filter_index = FilterPosition(dialog.m_filters, shownFormat);
    dialog.m_default_extension = FirstExtension(shownFormat);
    dialog.m_max_kb = settings.m_save_bytes;
    dialog.m_max_on = settings.m_save_max ? 1 : 0;
    // A name with a folder opens there (Save and derived pictures beside their picture); Open and the
    // pictures without a file start where a picture was last opened or saved.
    dialog.m_folder = app.m_picture_folder;
    dialog.m_file_name = fileName;

    const bool confirmed = host.RunFileDialog(dialog);

    settings.m_save_bytes = dialog.m_max_kb;
    settings.m_save_max = dialog.m_max_on != 0;
    // Comes back after Cancel as well, so callers use the value only once the prompt has returned
    // true.
    if (!dialog.m_open && quality) *quality = dialog.m_quality;
    if (confirmed) {
        fileName = dialog.m_file_name;
        // Must look in the dialog's own filters, the list its index was chosen from.
        if (format) *format = FormatAtPosition(dialog.m_filters, dialog.m_filter_index);
    }
    return confirmed;
}

}  // namespace

bool PromptImageFile(CAppState& app, CDocumentHost& host, std::string& fileName, bool open, int* format, int* quality) {
    SFileDialogState dialog;
    dialog.m_open = open;
    const bool confirmed = RunPictureDialog(app, host, dialog, fileName, format, quality);
    // Thumbnail and icon prompts start from this folder too but do not move it; only a confirmed
    // image dialog does.
    if (confirmed) app.m_picture_folder = FolderPart(fileName);
    return confirmed;
}

bool PromptThumbnailFile(CAppState& app, CDocumentHost& host, const CPicture& picture, std::string& fileName,
                         int& format, int& quality) {
    // Relies on the catalogue holding this tool with a "width" parameter; the results are used
    // without a test.
    const STool& tool = *FindToolByCommand(ID_CREATE_THUMBNAIL);
    const SParam& width = *tool.FindParam("width");
    // No values are passed in, which leaves the settings and the picture to supply the sizes the
    // dialog opens with.
    const CArguments seeded(tool.params, {}, app.m_settings, picture);
    SFileDialogState dialog;
    dialog.m_thumbnail = true;
    dialog.m_thumb_width = seeded.Int32("width");
    dialog.m_thumb_height = seeded.Int32("height");
    dialog.m_thumb_aspect = seeded.IsOn("keep-aspect") ? 1 : 0;
    // The range and the arrow limits are both taken from the width parameter; none is passed for
    // the height.
    dialog.m_thumb_range = IntegerRange(width);
    dialog.m_thumb_arrows = ArrowRange(width);

    const bool confirmed = RunPictureDialog(app, host, dialog, fileName, &format, &quality);

    // The dialog hands back only sizes that fit (a field it could not read keeps its seed).
    const std::map<std::string, ParamValue> chosen{{"width", long{dialog.m_thumb_width}},
                                                   {"height", long{dialog.m_thumb_height}},
                                                   {"keep-aspect", dialog.m_thumb_aspect != 0}};
    // This is how the chosen size reaches the tool: DerivedCopy later builds its arguments from
    // the same settings, so the values must be stored before it runs.
    StoreToolValues(tool, CArguments(tool.params, chosen, app.m_settings, picture), app.m_settings);
    return confirmed;
}

bool PromptIconFile(CAppState& app, CDocumentHost& host, const CPicture& picture, std::string& fileName) {
    const STool& tool = *FindToolByCommand(ID_SAVE_ICON);
    const SParam& size = *tool.FindParam("size");
    SIconDialogState dialog;
    dialog.m_title = "Save Icon file";
    dialog.m_filters = FileFilters(false);
    dialog.m_filter_index = FilterPosition(dialog.m_filters, FORMAT_ICO);
    dialog.m_default_extension = "ico";
    // The sides keep the order of the choices, so one index serves both lists. With choices 16, 32
    // and 48 and a setting of 32, the dialog opens on index 1.
    for (const SChoice& choice : size.choices) dialog.m_icon_sides.push_back(static_cast<int>(choice.value));
    dialog.m_icon_index = ChoiceIndex(size, CArguments(tool.params, {}, app.m_settings, picture).Int("size"));
    dialog.m_folder = app.m_picture_folder;
    dialog.m_file_name = fileName;

    const bool confirmed = host.RunIconDialog(dialog);

    // An index outside the choices, such as -1, stores nothing and the previous icon size stays in
    // the settings.
    if (dialog.m_icon_index >= 0 && dialog.m_icon_index < static_cast<int>(size.choices.size())) {
        const std::map<std::string, ParamValue> chosen{{"size", size.choices[size_t(dialog.m_icon_index)].value}};
        StoreToolValues(tool, CArguments(tool.params, chosen, app.m_settings, picture), app.m_settings);
    }
    // The name is passed on as typed; DoSaveIcon gives it the icon extension afterwards.
    if (confirmed) fileName = dialog.m_file_name;
    return confirmed;
}

std::string FileNameForType(const std::string& fileName, int format) {
    // The rows for all formats and for any file name no single extension, so the typed name
    // stands.
    if (fileName.empty() || format == kAllFormatsRow || format == kAnyFileRow) return fileName;
    const std::string extension = FirstExtension(format);
    if (extension.empty()) return fileName;
    // Only a dot inside the last part of the name, after its first character, starts an extension.
    const auto slash = fileName.find_last_of('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const auto dot = fileName.find_last_of('.');
    // For "/a.b/cat" the name starts at 5 and the last dot is at 2, so there is no extension and
    // "png" gives "/a.b/cat.png". In "cat.bmp" the dot at 3 lies after 0, which gives "cat.png";
    // ".hidden" has its dot at 0 and becomes ".hidden.png".
    const bool hasExtension = dot != std::string::npos && dot > nameStart;
    return (hasExtension ? fileName.substr(0, dot) : fileName) + "." + extension;
}
