#pragma once
// The pictures the kit operations build their results in.
#include <cstdint>

#include "kit/pixel_rows.h"

class CPicture;

// Creates the picture an operation builds its result in: the source's size at the given depth.
// False, with the reason left on the source, when the source is empty or memory runs out.
bool StartResult(const CPicture& source, uint32_t bpp, CPicture& result);
// The same as an 8-bit grey picture with the source's resolution.
bool StartGreyResult(const CPicture& source, CPicture& result);
