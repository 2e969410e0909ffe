#pragma once
// A tiny animated GIF whose every frame is as large as its screen: frames one-pixel images on a
// width x height screen. Reading all its frames must stay within the kit's budget.
#include <cstdint>
#include <string>
#include <vector>

inline std::vector<uint8_t> GifBomb(uint16_t width, uint16_t height, int frames) {
    std::vector<uint8_t> gif{'G', 'I', 'F', '8', '9', 'a'};
    auto le16 = [&gif](uint16_t value) {
        gif.push_back(static_cast<uint8_t>(value & 0xFF));
        gif.push_back(static_cast<uint8_t>(value >> 8));
    };
    le16(width);
    le16(height);
    // A global table of two colours (black, white), background 0.
    for (int byte : {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF}) gif.push_back(static_cast<uint8_t>(byte));
    for (int frame = 0; frame < frames; ++frame) {
        gif.push_back(0x2C);  // image descriptor: one pixel at the origin, no local table
        for (int i = 0; i < 4; ++i) le16(i < 2 ? 0 : 1);
        gif.push_back(0x00);
        // Minimum code size 2, one sub-block with the codes clear, 0, end (3 bits each).
        for (int byte : {0x02, 0x02, 0x44, 0x01, 0x00}) gif.push_back(static_cast<uint8_t>(byte));
    }
    gif.push_back(0x3B);
    return gif;
}
