#pragma once
// Octree colour quantizer: builds an optimised palette of at most maxColours entries for a picture.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "kit/kit_types.h"

class CPicture;

class COctreeQuantizer {
public:
    // colourBits is the depth of the tree's leaves, at most 8.
    COctreeQuantizer(uint32_t maxColours, uint32_t colourBits);

    // Adds the colour of every pixel; the picture's alpha channel and palette alphas play no part.
    void AddImage(const CPicture& picture);
    // Writes one entry per colour found, depth first, into consecutive entries (at most count).
    void BuildPalette(RGBQUAD* palette, uint32_t count) const;
    uint32_t LeafCount() const { return m_leaf_count; }

private:
    struct SNode {
        bool leaf = false;
        uint32_t pixels = 0;
        // 64-bit sums: one leaf may hold every pixel of a very large picture.
        uint64_t red = 0, green = 0, blue = 0, alpha = 0;
        std::array<std::unique_ptr<SNode>, 8> children;
        SNode* next_reducible = nullptr;
    };
    static constexpr uint32_t kMaxColourBits = 8;

    void AddColour(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha);
    // Merges the children of the deepest reducible node into it. False when nothing can be merged.
    bool ReduceTree();
    static void WriteLeaves(const SNode& node, RGBQUAD* palette, uint32_t count, uint32_t& written);

    std::unique_ptr<SNode> m_root;
    uint32_t m_leaf_count = 0;
    uint32_t m_max_colours;
    uint32_t m_colour_bits;
    std::array<SNode*, kMaxColourBits + 1> m_reducible{};
};

// Lowers a colour picture to bits (4 or 8) per pixel on an optimised palette built by the octree
// quantizer with leaves colourBits deep (8 keeps a picture of few enough colours exact); false with the
// picture's error when it could not.
bool ReduceToOptimisedPalette(CPicture& picture, uint32_t bits, uint32_t colourBits, bool errorDiffusion);
