#pragma once
// The picture file dialogs' values and the rules that fill them from the settings record and write
// them back. The dialogs themselves are the interface's; it shows a state and hands it back changed.
#include <string>
#include <utility>
#include <vector>

#include "catalogue/save_options.h"

class CAppState;
class CDocumentHost;
class CPicture;

// One entry of a file dialog's type list.
struct SFileFilter {
    std::string name;
    std::string patterns;
    int format;
};

struct SFileDialogState {
    std::string m_title;
    bool m_open = false;
    bool m_thumbnail = false;
    std::vector<SFileFilter> m_filters;
    // Position of the chosen filter, counted from 1.
    int m_filter_index = 1;
    std::string m_default_extension;
    // The folder the dialog opens in; a file name with a folder of its own opens there instead.
    std::string m_folder;
    std::string m_file_name;
    int m_quality = 0;
    // The thumbnail size as typed, what may be typed, and the smaller range the arrows step through.
    int m_thumb_width = 0;
    int m_thumb_height = 0;
    int m_thumb_aspect = 0;
    SRange m_thumb_range{};
    SRange m_thumb_arrows{};
    int m_max_kb = 0;
    int m_max_on = 0;
};

struct SIconDialogState {
    std::string m_title;
    std::vector<SFileFilter> m_filters;
    int m_filter_index = 1;
    std::string m_default_extension;
    std::string m_folder;
    std::string m_file_name;
    // The sides offered, and the position of the chosen one.
    std::vector<int> m_icon_sides;
    int m_icon_index = 0;
};

// The rows of the format table that a dialog offers, and the position of a format among them
// (1 when it is not offered).
std::vector<SFileFilter> FileFilters(bool open);
int FilterPosition(const std::vector<SFileFilter>& filters, int format);

// Runs the picture file dialog. format and quality are in and out (either may be null); the settings'
// size limit is offered and written back whether the user confirms or not.
bool PromptImageFile(CAppState& app, CDocumentHost& host, std::string& fileName, bool open, int* format, int* quality);
// The save dialog of a thumbnail of picture: its size fields are the thumbnail tool's, seeded from the
// settings and written back to them whether the user confirms or not.
bool PromptThumbnailFile(CAppState& app, CDocumentHost& host, const CPicture& picture, std::string& fileName,
                         int& format, int& quality);
// The icon file dialog; its size choice is the icon tool's, remembered whether the user confirms or not.
bool PromptIconFile(CAppState& app, CDocumentHost& host, const CPicture& picture, std::string& fileName);

// The file name box after the type list changed to a format: the format's own extension in place of
// the name's last one ("a.b.jpg" as GIF is "a.b.gif"); the rows of several formats leave it alone.
std::string FileNameForType(const std::string& fileName, int format);
