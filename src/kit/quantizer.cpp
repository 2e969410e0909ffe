/*
 * Sorts colours into a tree that branches on one bit of red, green and blue per level, and merges
 * nodes whenever there are more leaves than palette entries allowed. ReduceToOptimisedPalette runs
 * the whole path: AddImage feeds each pixel to AddColour and calls ReduceTree as needed, then
 * BuildPalette averages each leaf into an entry for DecreaseBpp. The tree is owned from m_root
 * downwards; the m_reducible lists only point at its inner nodes, one list per level.
 */
#include "kit/quantizer.h"

#include <algorithm>
#include <vector>

#include "kit/picture.h"
#include "kit/pixel_rows.h"

// Once a colour is added at least one leaf remains, so a limit of 0 becomes 1. The depth stops at
// 8 because a channel has eight bits to branch on.
COctreeQuantizer::COctreeQuantizer(uint32_t maxColours, uint32_t colourBits)
    : m_max_colours(std::max(maxColours, 1u)), m_colour_bits(std::min(colourBits, kMaxColourBits)) {}

// Rows from the bottom, pixels from the left: the order decides which nodes merge first.
void COctreeQuantizer::AddImage(const CPicture& picture) {
    const uint32_t width = picture.GetWidth();
    const uint32_t bpp = picture.GetBpp();
    std::vector<uint8_t> indices(bpp <= 8 ? width : 0);
    for (uint32_t y = 0; y < picture.GetHeight(); ++y) {
        const uint8_t* row = picture.GetBits(y);
        if (bpp <= 8) UnpackIndices(row, bpp, width, indices.data());
        for (uint32_t x = 0; x < width; ++x) {
            if (bpp > 8) {
                const uint8_t* p = row + size_t{x} * 3;
                AddColour(p[2], p[1], p[0], 0);
            } else {
                // Indices beyond the palette have no colour to add.
                if (indices[x] >= picture.GetNumColors()) continue;
                const RGBQUAD entry = picture.GetPaletteColor(indices[x]);
                AddColour(entry.rgbRed, entry.rgbGreen, entry.rgbBlue, 0);
            }
            // One merge may not be enough: folding a single child into its parent leaves the leaf
            // count as it was.
            while (m_leaf_count > m_max_colours)
                if (!ReduceTree()) break;
        }
    }
}

void COctreeQuantizer::AddColour(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) {
    // Points at the owning pointer rather than the node, so a missing node can be created in
    // place.
    std::unique_ptr<SNode>* slot = &m_root;
    for (uint32_t level = 0;; ++level) {
        if (!*slot) {
            *slot = std::make_unique<SNode>();
            SNode& made = **slot;
            if (level == m_colour_bits) {
                made.leaf = true;
                ++m_leaf_count;
            } else {
                // New inner nodes go to the front of their level's list, so ReduceTree takes the
                // newest first.
                made.next_reducible = m_reducible[level];
                m_reducible[level] = &made;
            }
        }
        SNode& node = **slot;
        // After a merge a leaf can sit above the full depth, and colours that reach it stop there.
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
        // At level 0, red 200, green 100 and blue 150 have top bits 1, 0 and 1, which gives child
        // 5.
        const uint32_t child = ((red & mask) >> shift) * 4 + ((green & mask) >> shift) * 2 + ((blue & mask) >> shift);
        slot = &node.children[child];
    }
}

bool COctreeQuantizer::ReduceTree() {
    // On the deepest level that has inner nodes, every child is a leaf, since an inner child would
    // be listed one level further down. That is why adding the children's own sums is enough, and
    // why deleting them leaves no list pointing at freed nodes.
    uint32_t level = m_colour_bits > 0 ? m_colour_bits - 1 : 0;
    while (level > 0 && !m_reducible[level]) --level;
    SNode* node = m_reducible[level];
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
    // The node becomes a leaf and its children go: with 10 leaves, merging 3 children leaves 8.
    m_leaf_count = m_leaf_count + 1 - merged;
    return true;
}

void COctreeQuantizer::BuildPalette(RGBQUAD* palette, uint32_t count) const {
    uint32_t written = 0;
    if (m_root && palette) WriteLeaves(*m_root, palette, count, written);
}

void COctreeQuantizer::WriteLeaves(const SNode& node, RGBQUAD* palette, uint32_t count, uint32_t& written) {
    if (node.leaf) {
        // The averages round down, and leaves found after count entries are written are dropped.
        if (written < count && node.pixels > 0)
            palette[written++] =
                RGBQUAD{static_cast<uint8_t>(node.blue / node.pixels), static_cast<uint8_t>(node.green / node.pixels),
                        static_cast<uint8_t>(node.red / node.pixels), static_cast<uint8_t>(node.alpha / node.pixels)};
        return;
    }
    for (const auto& child : node.children)
        if (child) WriteLeaves(*child, palette, count, written);
}

bool ReduceToOptimisedPalette(CPicture& picture, uint32_t bits, uint32_t colourBits, bool errorDiffusion) {
    const uint32_t colours = 1u << bits;
    COctreeQuantizer quantizer(colours, colourBits);
    quantizer.AddImage(picture);
    // Entries the quantizer does not fill stay all zero, yet the full number is passed on.
    std::vector<RGBQUAD> palette(colours, RGBQUAD{});
    quantizer.BuildPalette(palette.data(), colours);
    return picture.DecreaseBpp(bits, errorDiffusion, palette.data(), colours);
}
