#pragma once
// A bitmap whose pixels are a whole JPEG (compression 4) or PNG (5) file: depth 0, as such files have.
#include <cstdint>
#include <vector>

inline std::vector<uint8_t> EmbeddingBitmap(uint32_t compression, const std::vector<uint8_t>& embedded, uint32_t width,
                                            uint32_t height) {
    constexpr uint32_t kOffset = 14 + 40;
    std::vector<uint8_t> file(kOffset, 0);
    auto put32 = [&file](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) file[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, kOffset + static_cast<uint32_t>(embedded.size()));
    put32(10, kOffset);
    put32(14, 40);
    put32(18, width);
    put32(22, height);
    file[26] = 1;
    put32(30, compression);
    put32(34, static_cast<uint32_t>(embedded.size()));
    put32(38, 3780);  // 96 dpi
    put32(42, 3780);
    file.insert(file.end(), embedded.begin(), embedded.end());
    return file;
}
