#pragma once
// WMF and EMF files played into pictures: the size a file asks for and the drawing itself. The
// codec reads at 72 dots per inch; other resolutions and sizes are for callers that need them.
#include <cstddef>
#include <cstdint>
#include <string>

class CPicture;

// The picture size in pixels a metafile asks for at a resolution in dots per inch.
bool MeasureMetafile(const uint8_t* data, size_t size, double dpi, uint32_t& width, uint32_t& height,
                     std::string& error);
// Draws a metafile onto a white 24-bit picture of the given size, its frame filling the picture.
bool RenderMetafile(const uint8_t* data, size_t size, uint32_t width, uint32_t height, CPicture& picture,
                    std::string& error);
