#include "document/file_prompt.h"

#include "document/app_state.h"
#include "document/document_host.h"
#include "document/format_table.h"
#include "document/naming.h"

std::vector<SFileFilter> FileFilters(bool open) {
    std::vector<SFileFilter> filters;
    for (const SFormatRow& row : FormatTable())
        if (open ? row.open : row.save) filters.push_back({row.filter_name, row.patterns, row.id});
    return filters;
}

int FilterPosition(const std::vector<SFileFilter>& filters, int format) {
    for (size_t i = 0; i < filters.size(); ++i)
        if (filters[i].format == format) return static_cast<int>(i) + 1;
    return 1;
}

namespace {

int FormatAtPosition(const std::vector<SFileFilter>& filters, int position) {
    return position >= 1 && position <= static_cast<int>(filters.size()) ? filters[position - 1].format
                                                                         : filters.front().format;
}

}  // namespace

bool PromptImageFile(CAppState& app, CDocumentHost& host, std::string& fileName, bool open, int* format, int* quality,
                     bool thumbnail) {
    CSettings& settings = app.m_settings;
    SFileDialogState dialog;
    dialog.m_open = open;
    dialog.m_thumbnail = thumbnail;
    dialog.m_title = open ? "Open image file" : "Save image file";
    if (!open && quality) dialog.m_quality = *quality;
    if (thumbnail) {
        dialog.m_thumb_height = settings.m_thumbnail_height;
        dialog.m_thumb_width = settings.m_thumbnail_width;
        dialog.m_thumb_aspect = settings.m_thumbnail_aspect;
    }
    const int shownFormat = format && *format != FORMAT_UNKNOWN ? *format : FORMAT_BMP;
    dialog.m_filters = FileFilters(open);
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
    if (thumbnail) {
        settings.m_thumbnail_height = dialog.m_thumb_height;
        settings.m_thumbnail_width = dialog.m_thumb_width;
        settings.m_thumbnail_aspect = dialog.m_thumb_aspect;
    }
    if (!open && quality) *quality = dialog.m_quality;
    if (confirmed) {
        fileName = dialog.m_file_name;
        if (format) *format = FormatAtPosition(dialog.m_filters, dialog.m_filter_index);
        if (!thumbnail) app.m_picture_folder = FolderPart(fileName);
    }
    return confirmed;
}

bool PromptIconFile(CAppState& app, CDocumentHost& host, std::string& fileName, int& iconIndex) {
    SIconDialogState dialog;
    dialog.m_title = "Save Icon file";
    dialog.m_filters = FileFilters(false);
    dialog.m_filter_index = FilterPosition(dialog.m_filters, FORMAT_ICO);
    dialog.m_default_extension = "ico";
    dialog.m_icon_index = app.m_settings.m_icon_size;
    dialog.m_folder = app.m_picture_folder;
    dialog.m_file_name = fileName;

    const bool confirmed = host.RunIconDialog(dialog);

    iconIndex = dialog.m_icon_index;
    app.m_settings.m_icon_size = dialog.m_icon_index;
    if (confirmed) fileName = dialog.m_file_name;
    return confirmed;
}

std::string FileNameForType(const std::string& fileName, int format) {
    if (fileName.empty() || format == kAllFormatsRow || format == kAnyFileRow) return fileName;
    const std::string extension = FirstExtension(format);
    if (extension.empty()) return fileName;
    // Only a dot inside the last part of the name, after its first character, starts an extension.
    const auto slash = fileName.find_last_of('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const auto dot = fileName.find_last_of('.');
    const bool hasExtension = dot != std::string::npos && dot > nameStart;
    return (hasExtension ? fileName.substr(0, dot) : fileName) + "." + extension;
}
