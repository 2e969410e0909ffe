#pragma once
// Measuring text in the fonts the kit draws with (CPicture::DrawText).
#include <string>

struct STextExtent {
    long width = 0;   // the advance of the whole line, in pixels
    long height = 0;  // the font's cell: ascent plus descent
};

// Extent of one line of UTF-8 text in the font DrawText would use for the same face, height
// (negative the character height, positive the cell height, 0 a default), weight and italic.
// The box DrawText fills is width + height wide and height high. False when no font loads.
bool MeasureTextExtent(const std::string& text, const std::string& face, long height, long weight, bool italic,
                       STextExtent& extent, std::string* error = nullptr);
