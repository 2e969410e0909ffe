#include "kit/quantizer.h"

#include <algorithm>

namespace {

uint32_t Read32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

}  // namespace

COctreeQuantizer::COctreeQuantizer(uint32_t maxColours, uint32_t colourBits)
    : m_max_colours(std::max(maxColours, 1u)), m_colour_bits(std::min(colourBits, kMaxColourBits)) {}

bool COctreeQuantizer::AddImage(const uint8_t* dib, size_t size) {
    constexpr size_t kInfoHeader = 40;
    if (!dib || size < kInfoHeader) return false;
    const uint32_t headerSize = Read32(dib);
    const auto width = static_cast<int32_t>(Read32(dib + 4));
    const auto height = static_cast<int32_t>(Read32(dib + 8));
    const uint32_t bits = dib[14] | (dib[15] << 8);
    if (headerSize < kInfoHeader || headerSize > size || width <= 0 || height == 0 || height == INT32_MIN) return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24) return false;
    const uint32_t rows = static_cast<uint32_t>(height < 0 ? -int64_t{height} : height);
    uint64_t colours = 0;
    if (bits <= 8) {
        colours = Read32(dib + 32);
        if (colours == 0) colours = uint64_t{1} << bits;
    }
    const uint64_t stride = ((uint64_t{static_cast<uint32_t>(width)} * bits + 31) / 32) * 4;
    const uint64_t pixelsAt = headerSize + colours * 4;
    if (pixelsAt > size || stride * rows > size - pixelsAt) return false;

    const uint8_t* table = dib + headerSize;
    for (uint32_t y = 0; y < rows; ++y) {
        const uint8_t* row = dib + pixelsAt + stride * y;
        for (int32_t x = 0; x < width; ++x) {
            if (bits == 24) {
                const uint8_t* p = row + size_t{static_cast<uint32_t>(x)} * 3;
                AddColour(p[2], p[1], p[0], 0);
            } else {
                uint32_t index;
                if (bits == 8) index = row[x];
                else if (bits == 4) index = (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F;
                else index = (row[x >> 3] >> (7 - (x & 7))) & 0x01;
                if (index >= colours) continue;
                const uint8_t* entry = table + size_t{index} * 4;
                AddColour(entry[2], entry[1], entry[0], entry[3]);
            }
            while (m_leaf_count > m_max_colours)
                if (!ReduceTree()) break;
        }
    }
    return true;
}

void COctreeQuantizer::AddColour(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) {
    std::unique_ptr<CNode>* slot = &m_root;
    for (uint32_t level = 0;; ++level) {
        if (!*slot) {
            *slot = std::make_unique<CNode>();
            CNode& made = **slot;
            if (level == m_colour_bits) {
                made.leaf = true;
                ++m_leaf_count;
            } else {
                made.next_reducible = m_reducible[level];
                m_reducible[level] = &made;
            }
        }
        CNode& node = **slot;
        if (node.leaf) {
            ++node.pixels;
            node.red += red;
            node.green += green;
            node.blue += blue;
            node.alpha += alpha;
            return;
        }
        const uint32_t mask = 0x80u >> level;
        const uint32_t shift = 7 - level;
        const uint32_t child = ((red & mask) >> shift) * 4 + ((green & mask) >> shift) * 2 + ((blue & mask) >> shift);
        slot = &node.children[child];
    }
}

bool COctreeQuantizer::ReduceTree() {
    uint32_t level = m_colour_bits > 0 ? m_colour_bits - 1 : 0;
    while (level > 0 && !m_reducible[level]) --level;
    CNode* node = m_reducible[level];
    if (!node) return false;
    m_reducible[level] = node->next_reducible;
    node->next_reducible = nullptr;
    uint32_t merged = 0;
    for (auto& child : node->children) {
        if (!child) continue;
        node->pixels += child->pixels;
        node->red += child->red;
        node->green += child->green;
        node->blue += child->blue;
        node->alpha += child->alpha;
        child.reset();
        ++merged;
    }
    node->leaf = true;
    m_leaf_count = m_leaf_count + 1 - merged;
    return true;
}

void COctreeQuantizer::BuildPalette(RGBQUAD* palette, uint32_t count) const {
    uint32_t written = 0;
    if (m_root && palette) WriteLeaves(*m_root, palette, count, written);
}

void COctreeQuantizer::WriteLeaves(const CNode& node, RGBQUAD* palette, uint32_t count, uint32_t& written) {
    if (node.leaf) {
        if (written < count && node.pixels > 0)
            palette[written++] =
                RGBQUAD{static_cast<uint8_t>(node.blue / node.pixels), static_cast<uint8_t>(node.green / node.pixels),
                        static_cast<uint8_t>(node.red / node.pixels), static_cast<uint8_t>(node.alpha / node.pixels)};
        return;
    }
    for (const auto& child : node.children)
        if (child) WriteLeaves(*child, palette, count, written);
}
