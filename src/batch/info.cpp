#include "batch/info.h"

#include <algorithm>
#include <cstdio>

#include "batch/command_line.h"
#include "document/format_table.h"
#include "kit/codecs/codec.h"
#include "kit/picture.h"

int PrintInfo(const std::vector<std::string>& files, bool palette) {
    int result = 0;
    for (const std::string& file : files) {
        CPicture picture;
        if (!picture.Load(file, std::max(OpenFormatOfPath(file), static_cast<int>(FORMAT_UNKNOWN)))) {
            std::fprintf(stderr, "%s: %s: %s\n", kProgramName, file.c_str(), picture.GetLastError());
            result = 1;
            continue;
        }
        const CCodec* codec = FindCodec(picture.GetType());
        std::printf("%s\t%s\t%u\t%u\t%u\t%ld\t%ldx%ld\t%ld\t%s\n", file.c_str(), codec ? codec->Name() : "unknown",
                    picture.GetWidth(), picture.GetHeight(), picture.GetBpp(), std::max(1L, picture.GetNumFrames()),
                    picture.GetXDPI(), picture.GetYDPI(), picture.GetTransIndex(),
                    picture.AlphaIsValid() ? "yes" : "no");
        if (!palette) continue;
        for (uint32_t i = 0; i < picture.GetNumColors(); ++i) {
            const RGBQUAD entry = picture.GetPalette()[i];
            std::printf("%u %u %u %u %u\n", i, entry.rgbRed, entry.rgbGreen, entry.rgbBlue, entry.rgbReserved);
        }
    }
    std::fflush(stdout);
    return result;
}
