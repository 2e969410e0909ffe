#include "document/format_table.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

struct CExtension {
    const char* text;
    int format;
};

const CExtension kExtensions[] = {
    {"bmp", FORMAT_BMP},   {"jpg", FORMAT_JPG},  {"jpeg", FORMAT_JPG}, {"gif", FORMAT_GIF}, {"png", FORMAT_PNG},
    {"ico", FORMAT_ICO},   {"tiff", FORMAT_TIF}, {"tif", FORMAT_TIF},  {"tga", FORMAT_TGA}, {"pcx", FORMAT_PCX},
    {"wbmp", FORMAT_WBMP}, {"wmf", FORMAT_WMF},  {"emf", FORMAT_WMF},
};

int FormatOfExtension(const std::string& extension) {
    for (const CExtension& known : kExtensions)
        if (extension == known.text) return known.format;
    return FORMAT_UNKNOWN;
}

}  // namespace

const std::vector<CFormatRow>& FormatTable() {
    static const std::vector<CFormatRow> rows = {
        {kAllFormatsRow, true, true, "Supported files",
         "*.bmp;*.gif;*.jpg;*.jpeg;*.png;*.ico;*.tif;*.tiff;*.tga;*.pcx;*.wbmp;*.wmf;*.emf;*.j2k;*.jp2;*.jbg"},
        {FORMAT_BMP, true, true, "BMP files", "*.bmp"},
        {FORMAT_GIF, true, true, "GIF files", "*.gif"},
        {FORMAT_JPG, true, true, "JPG files", "*.jpg;*.jpeg"},
        {FORMAT_PNG, true, true, "PNG files", "*.png"},
        {FORMAT_ICO, true, true, "ICO files", "*.ico"},
        {FORMAT_TIF, true, true, "TIF files", "*.tif;*.tiff"},
        {FORMAT_TGA, true, true, "TGA files", "*.tga"},
        {FORMAT_PCX, true, true, "PCX files", "*.pcx"},
        {FORMAT_WBMP, true, true, "WBMP files", "*.wbmp"},
        {FORMAT_WMF, true, false, "WMF EMF files", "*.wmf;*.emf"},
    };
    return rows;
}

bool IsSavableFormat(int id) {
    const auto& rows = FormatTable();
    return id != kAllFormatsRow &&
           std::any_of(rows.begin(), rows.end(), [id](const CFormatRow& row) { return row.id == id && row.save; });
}

std::string FirstExtension(int id) {
    for (const CFormatRow& row : FormatTable()) {
        if (row.id != id) continue;
        const char* start = std::strstr(row.patterns, "*.");
        if (!start) return {};
        start += 2;
        return std::string(start, std::strcspn(start, ";"));
    }
    return {};
}

std::string ExtensionOf(const std::string& path) {
    const auto dot = path.find_last_of('.');
    if (dot == std::string::npos) return {};
    std::string extension = path.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

int OpenFormatOfPath(const std::string& path) {
    const std::string extension = ExtensionOf(path);
    return extension.empty() ? -1 : FormatOfExtension(extension);
}

int SaveFormatOfPath(const std::string& path) {
    const int format = FormatOfExtension(ExtensionOf(path));
    return IsSavableFormat(format) ? format : -1;
}
