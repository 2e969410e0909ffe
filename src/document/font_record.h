#pragma once
// The program's logical-font record, as the font dialog fills it and the kit's text drawing reads it:
// height follows the logical-font rule (negative the character height, positive the cell height,
// 0 a default), weight 0 a default, an empty face the kit's default face.
#include <string>

struct CFontRecord {
    std::string face;
    long height = 0;
    long weight = 0;
    bool italic = false;
    bool underline = false;
    // Offered and kept by the font dialog; the kit's text drawing has no strike-out.
    bool strike_out = false;
    friend bool operator==(const CFontRecord&, const CFontRecord&) = default;
};
