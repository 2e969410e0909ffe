/*
 * Reads a row from an endlessly repeated tile, in runs ending at its right edge.
 */
#include "effects/bgr_rows.h"

#include <algorithm>
#include <cstring>

void ReadTiledBgrRow(const CPixelReader& tile, long x, long y, uint32_t count, uint8_t* bgr) {
    const uint32_t tileY = CPixelReader::Wrap(y, tile.Height());
    uint32_t tileX = CPixelReader::Wrap(x, tile.Width());
    while (count > 0) {
        // From tileX 7 in a tile 10 wide, 15 pixels take runs of 3, 10 and 2.
        const uint32_t run = std::min(count, tile.Width() - tileX);
        tile.ReadBgr(tileX, tileY, run, bgr);
        bgr += size_t{run} * 3;
        count -= run;
        tileX = 0;
    }
}
