/*
 * Builds the file dialogs' type list from the codecs and answers questions about extensions and
 * formats. FormatTable is made once, on first use, and both IsSavableFormat and FirstExtension
 * search it. Going from a path to a format bypasses the table: ExtensionOf isolates the
 * lower-cased extension and FormatOfExtension compares it with each codec's patterns.
 */
#include "document/format_table.h"

#include <algorithm>
#include <cctype>

#include "kit/codecs/codec.h"

namespace {

constexpr const char* kSupportedName = "Supported files";

}  // namespace

std::vector<std::string> ExtensionsOf(const std::string& patterns) {
    std::vector<std::string> extensions;
    size_t start = 0;
    while (start < patterns.size()) {
        // The last piece has no ';' after it: find gives npos, which min cuts to the string's
        // length. In "*.jpg;*.jpeg" the pieces are 0 to 5 and 6 to 12.
        const size_t end = std::min(patterns.find(';', start), patterns.size());
        // A piece without the "*." prefix names no extension, so the any-file row's "*" yields an
        // empty list.
        if (patterns.compare(start, 2, "*.") == 0) extensions.push_back(patterns.substr(start + 2, end - start - 2));
        start = end + 1;
    }
    return extensions;
}

namespace {

// The comparison is exact, so the extension must come in lower-cased. If two codecs name the same
// one, the first in AllCodecs wins.
int FormatOfExtension(const std::string& extension) {
    for (const CCodec* codec : AllCodecs())
        for (const std::string& known : ExtensionsOf(codec->Patterns()))
            if (extension == known) return codec->Format();
    return FORMAT_UNKNOWN;
}

}  // namespace

const std::vector<SFormatRow>& FormatTable() {
    static const std::vector<SFormatRow> rows = [] {
        std::vector<SFormatRow> table;
        std::string readable, writable;
        const auto append = [](std::string& list, const char* patterns) {
            list += (list.empty() ? "" : ";") + std::string(patterns);
        };
        for (const CCodec* codec : CodecsByFormat()) {
            table.push_back({codec->Format(), true, codec->CanEncode(), codec->FilterName(), codec->Patterns()});
            append(readable, codec->Patterns());
            if (codec->CanEncode()) append(writable, codec->Patterns());
        }
        // Each side's all-formats row names only what that side can do.
        table.insert(table.begin(), {{kAllFormatsRow, true, false, kSupportedName, readable},
                                     {kAllFormatsRow, false, true, kSupportedName, writable}});
        // Any file at all: the kit recognises a picture by its bytes whatever its name.
        table.push_back({kAnyFileRow, true, false, "All files", "*"});
        return table;
    }();
    return rows;
}

bool IsSavableFormat(int id) {
    const auto& rows = FormatTable();
    // The save side's all-formats row has save set, so its id must be excluded by hand.
    return id != kAllFormatsRow &&
           std::any_of(rows.begin(), rows.end(), [id](const SFormatRow& row) { return row.id == id && row.save; });
}

std::string FirstExtension(int id) {
    for (const SFormatRow& row : FormatTable()) {
        // Two rows share kAllFormatsRow; the open one comes first and is the one used.
        if (row.id != id) continue;
        const std::vector<std::string> extensions = ExtensionsOf(row.patterns);
        return extensions.empty() ? std::string() : extensions.front();
    }
    return {};
}

std::string ExtensionOf(const std::string& path) {
    const auto dot = path.find_last_of('.');
    if (dot == std::string::npos) return {};
    std::string extension = path.substr(dot + 1);
    // Taking the character as unsigned char keeps bytes above 127 from reaching tolower as
    // negative values, which is undefined.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

int OpenFormatOfPath(const std::string& path) { return FormatOfExtension(ExtensionOf(path)); }

int SaveFormatOfPath(const std::string& path) {
    const int format = FormatOfExtension(ExtensionOf(path));
    return IsSavableFormat(format) ? format : -1;
}
