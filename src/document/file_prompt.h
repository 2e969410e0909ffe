#pragma once
// The picture file dialogs' values and the rules that fill them from the settings record and write
// them back. The dialogs themselves are the interface's; it shows a state and hands it back changed.
#include <string>
#include <utility>
#include <vector>

class CAppState;
class CDocumentHost;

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
    int m_thumb_width = 0;
    int m_thumb_height = 0;
    int m_thumb_aspect = 0;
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
    // 0 to 4: 8, 16, 24, 32 or 64 pixels square.
    int m_icon_index = 0;
};

// The rows of the format table that a dialog offers, and the position of a format among them
// (1 when it is not offered).
std::vector<SFileFilter> FileFilters(bool open);
int FilterPosition(const std::vector<SFileFilter>& filters, int format);

// Runs the picture file dialog. format and quality are in and out (either may be null); the settings'
// size limit (and thumbnail size) are offered and written back whether the user confirms or not.
bool PromptImageFile(CAppState& app, CDocumentHost& host, std::string& fileName, bool open, int* format, int* quality,
                     bool thumbnail);
// Runs the icon file dialog; the icon size choice is remembered whether the user confirms or not.
bool PromptIconFile(CAppState& app, CDocumentHost& host, std::string& fileName, int& iconIndex);

// The file name box after the type list changed to a format: the format's own extension in place of
// the name's last one ("a.b.jpg" as GIF is "a.b.gif"); the rows of several formats leave it alone.
std::string FileNameForType(const std::string& fileName, int format);
