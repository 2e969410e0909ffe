#pragma once
// How the operations that mix neighbouring pixels (filters, noise, interpolating resampling) read
// a picture: 24-bit pictures as three channels, 8-bit grey pictures as one channel (they stay grey);
// other palette pictures are raised to 24 bits first.
#include <cstdint>

class CPicture;

bool SamplesDirectly(const CPicture& picture);

// Raises the picture when it does not sample directly. Returns the channel count (1 or 3), or 0
// with the picture's last error set when that fails.
uint32_t PrepareSamples(CPicture& picture);
