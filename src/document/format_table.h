#pragma once
// The picture formats the file dialogs offer and the mapping of file name extensions to formats.
#include <string>
#include <vector>

#include "kit/kit_types.h"

// Id of the row that offers every supported format at once.
inline constexpr int kAllFormatsRow = -1;
// Id of the open dialogs' last row, which shows every file.
inline constexpr int kAnyFileRow = -2;

// A row of the file dialogs' type lists, made from the codecs' own facts.
struct SFormatRow {
    int id;
    bool open;
    bool save;
    std::string filter_name;
    std::string patterns;
};

// Every row, in the order the dialogs list them.
const std::vector<SFormatRow>& FormatTable();

// The extensions a pattern list names: "*.jpg;*.jpeg" gives jpg and jpeg.
std::vector<std::string> ExtensionsOf(const std::string& patterns);

// Ids 1 to 9: the formats that can be written.
bool IsSavableFormat(int id);
// The text between the row's first "*." and the next ";" ("jpg" for 3, "bmp" for the all-formats row);
// empty for an id with no row.
std::string FirstExtension(int id);

// The extension of a path: the text after its last "." (empty when it has none), lower-cased.
std::string ExtensionOf(const std::string& path);
// Format to read a file as: FORMAT_UNKNOWN (no extension, or one no codec names) lets the kit
// recognise it by its bytes.
int OpenFormatOfPath(const std::string& path);
// Format to write a file as, or -1 when the extension names no writable format.
int SaveFormatOfPath(const std::string& path);
