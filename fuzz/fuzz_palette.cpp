// Reads arbitrary bytes as a JASC or RIFF palette file into palettes of several sizes: nothing may
// crash or hang, a refused file leaves the palette as it was, and an accepted one reads back the
// same after a save.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "harness.h"
#include "kit/palette_file.h"

KESTRIX_HARNESS(palette) {
    const std::span<const uint8_t> bytes(data, size);
    for (const size_t colours : {1u, 16u, 256u}) {
        const std::vector<RGBQUAD> before(colours, RGBQUAD{1, 2, 3, 4});
        std::vector<RGBQUAD> palette = before;
        const SPaletteReadResult result = ReadPalette(bytes, palette);
        if (!result.ok) {
            if (palette != before) std::abort();
            continue;
        }
        std::vector<RGBQUAD> reread(colours);
        if (!ReadPalette(EncodeRiffPalette(palette), reread).ok || reread != palette) std::abort();
    }
    return 0;
}
