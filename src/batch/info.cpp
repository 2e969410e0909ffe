/*
 * Prints one line of facts for each picture file, and reports a file that fails on standard error
 * without stopping the rest. PrintInfo walks the files in order and remembers any failure in its
 * exit code. PrintFile decides how much to read: the facts alone through an open disk file, or the
 * whole picture when its palette is wanted too. Both ways end in PrintFacts, so the line looks the
 * same.
 */
#include "batch/info.h"

#include <algorithm>
#include <cstdio>

#include "batch/command_line.h"
#include "document/format_table.h"
#include "kit/codecs/codec.h"
#include "kit/codecs/picture_files.h"
#include "kit/picture.h"

namespace {

void PrintFacts(const std::string& file, const SPictureFacts& facts) {
    const CCodec* codec = FindCodec(facts.format);
    // A frame count below 1 is printed as 1. The strings from PrintableName last until the printf
    // statement ends, which keeps their c_str() pointers valid.
    std::printf("%s\t%s\t%u\t%u\t%u\t%ld\t%ldx%ld\t%ld\t%s\t%s\t%s\t%s\n", PrintableName(file).c_str(),
                codec ? codec->Name() : "unknown", facts.width, facts.height, facts.bpp, std::max(1L, facts.frames),
                facts.xdpi, facts.ydpi, facts.transIndex, facts.alpha ? "yes" : "no",
                facts.profile.empty() ? "-" : facts.profile.c_str(), facts.exif ? "yes" : "no",
                facts.xmp ? "yes" : "no");
}

// The messages name the file, so they are escaped like it.
void Complain(const std::string& file, const std::string& error) {
    std::fprintf(stderr, "%s: %s: %s\n", kProgramName, PrintableName(file).c_str(), PrintableName(error).c_str());
}

// The palette needs the picture itself; the other facts come from the header where it has them.
bool PrintFile(const std::string& file, bool palette) {
    // A result below FORMAT_UNKNOWN is raised to it, so neither reader is handed a lower value as
    // its hint.
    const int hint = std::max(OpenFormatOfPath(file), static_cast<int>(FORMAT_UNKNOWN));
    if (!palette) {
        CDiskFile disk;
        SPictureFacts facts;
        std::string error;
        if (!OpenForReading(file, disk, error) || !ReadPictureFacts(disk, hint, facts, error)) {
            Complain(file, error);
            return false;
        }
        PrintFacts(file, facts);
        return true;
    }
    CPicture picture;
    if (!LoadPicture(picture, file, hint)) {
        Complain(file, picture.GetLastError());
        return false;
    }
    PrintFacts(file, FactsOf(picture));
    // A picture without a colour table has zero colours and adds no lines here.
    for (uint32_t i = 0; i < picture.GetNumColors(); ++i) {
        const RGBQUAD entry = picture.GetPalette()[i];
        std::printf("%u %u %u %u %u\n", i, entry.rgbRed, entry.rgbGreen, entry.rgbBlue, entry.rgbReserved);
    }
    return true;
}

}  // namespace

int PrintInfo(const std::vector<std::string>& files, bool palette) {
    int result = 0;
    for (const std::string& file : files)
        if (!PrintFile(file, palette)) result = 1;
    std::fflush(stdout);
    return result;
}
