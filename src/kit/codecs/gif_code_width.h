#pragma once
// GIF frames whose LZW codes start wider than 8 bits. The format allows an initial code size up
// to 11 as long as every pixel still indexes the colour table; giflib refuses them.
#include <cstdint>
#include <vector>

// Rewrites a whole GIF file so that each such frame is coded again from 8 bits, which giflib
// reads. False when the file has no such frame, or when a block or a code of one is damaged
// (reading the file as it is then reports the fault).
bool NarrowGifCodes(const std::vector<uint8_t>& file, std::vector<uint8_t>& narrowed);
