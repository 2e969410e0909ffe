// Degenerate input never crashes or hangs: empty and 1 x 1 pictures, zero, negative and huge sizes.
#include <climits>
#include <functional>

#include "effects/random.h"
#include "fixtures.h"

namespace {

using Effect = std::function<CEffectResult(CPicture&, std::unique_ptr<CPicture>&)>;

// Runs one list of effects on pictures and sizes at the edge of what they can take. EffectsWith
// turns a size, a thickness and a picture path into closures that share one call shape, so the
// tests can loop over unlike effects and tell them apart by name in a failure. One test passes an
// empty picture with ordinary sizes; the other crosses extreme sizes with tiny pictures. Both
// judge an effect by its result, its output slot and, after a refusal, its source.
struct NamedEffect {
    const char* name;
    Effect run;
};

// The closures capture by value, so the list stays usable after these parameters are gone. The one
// size stands in for both paddings and for the four distances of the indented box.
std::vector<NamedEffect> EffectsWith(int size, int thickness, const std::string& picture) {
    return {
        {"solid frame",
         [=](CPicture& s, auto& o) {
             return SolidFrame(s, o, {size, size, thickness, 0, 0xFFFFFF, false, "", true});
         }},
        {"drop shadow",
         [=](CPicture& s, auto& o) {
             return DropShadow(s, o, {size, size, thickness, 0, 0xFFFFFF, false, "", true});
         }},
        {"3D border",
         [=](CPicture& s, auto& o) {
             return Border3D(s, o, {size, size, thickness, 0x808080, false, true});
         }},
        {"3D border in place",
         [=](CPicture& s, auto& o) {
             return Border3D(s, o, {size, size, thickness, 0, true, true});
         }},
        {"indented box",
         [=](CPicture& s, auto& o) {
             return IndentedBox(s, o, {size, size, size, size, thickness, 0, 50});
         }},
        {"fade edge",
         [=](CPicture& s, auto& o) {
             return BlendEdges(s, o, {thickness, 0, false, "", BLEND_FADE});
         }},
        {"random edge",
         [=](CPicture& s, auto& o) {
             return BlendEdges(s, o, {thickness, 0, false, "", BLEND_RANDOM_PATTERN});
         }},
        {"jagged edge",
         [=](CPicture& s, auto& o) {
             return BlendEdges(s, o, {thickness, 0, false, "", BLEND_JAGGED});
         }},
        {"image mask",
         [=](CPicture& s, auto& o) {
             // The same file serves as mask and as background, with the background switched on, so
             // one readable picture is enough for both reads.
             return ImageMask(s, o, {picture, picture, true, 0});
         }},
        {"picture frame", [=](CPicture& s, auto& o) { return PictureFrame(s, o, {picture}); }},
    };
}

TEST(DegenerateInput, NoPictureFailsCleanly) {
    CTempFolder folder;
    const std::string picture = WritePicture(folder, "p.png", PatternPicture(3, 3));
    for (const NamedEffect& effect : EffectsWith(4, 2, picture)) {
        // A default-constructed picture holds no pixels. Size 4 and thickness 2 are ordinary,
        // which leaves the missing picture as the reason to refuse.
        CPicture empty;
        std::unique_ptr<CPicture> out;
        const CEffectResult result = effect.run(empty, out);
        EXPECT_FALSE(result.Ok()) << effect.name;
        EXPECT_EQ(out, nullptr) << effect.name;
    }
}

// Every effect on tiny pictures and with extreme sizes either works or refuses with a text, and a
// refusal leaves the source and the output slot alone.
TEST(DegenerateInput, ExtremeSizesWorkOrRefuse) {
    // The random edge would otherwise differ from run to run, and a failure could not be repeated.
    SetFixedRandomSeed(3);
    CTempFolder folder;
    const std::string picture = WritePicture(folder, "p.png", PatternPicture(3, 3));
    struct Sizes {
        int size, thickness;
    };
    // INT_MAX overflows an int as soon as a padding is doubled, and INT_MIN has no positive
    // counterpart in int. Size -5 on the 7 wide picture leaves 7 - 10 = -3 columns, while -1 still
    // leaves 5.
    for (const Sizes& sizes :
         {Sizes{0, 0}, Sizes{1, 1}, Sizes{-1, 1}, Sizes{-5, -3}, Sizes{5, -1}, Sizes{0, 70}, Sizes{INT_MAX, 3},
          Sizes{3, INT_MAX}, Sizes{INT_MIN, INT_MIN}, Sizes{-40, 30}, Sizes{1000000, 1000000}}) {
        for (auto [w, h] : {std::pair<uint32_t, uint32_t>{1, 1}, {2, 1}, {1, 3}, {7, 5}}) {
            for (const NamedEffect& effect : EffectsWith(sizes.size, sizes.thickness, picture)) {
                SCOPED_TRACE(::testing::Message() << effect.name << " on " << w << "x" << h << ", size " << sizes.size
                                                  << ", thickness " << sizes.thickness);
                CPicture source = PatternPicture(w, h);
                // The slot starts filled, so a refusal that empties it shows up as well as one
                // that replaces it.
                auto out = std::make_unique<CPicture>();
                const CPicture* slot = out.get();
                const CEffectResult result = effect.run(source, out);
                if (!result.Ok()) {
                    EXPECT_FALSE(result.Error().empty());
                    EXPECT_EQ(out.get(), slot);
                    // The pattern depends only on the size, so a second one serves as the
                    // untouched source.
                    EXPECT_TRUE(SameColours(source, PatternPicture(w, h)));
                } else if (result.Code() == 0 && out) {
                    // A success may leave the slot empty, as effects that work in place do, so
                    // only a picture that is there gets checked.
                    EXPECT_TRUE(out->IsValid());
                }
            }
        }
    }
    // The fixed seed is shared state and would otherwise reach tests that run later.
    SetFixedRandomSeed(std::nullopt);
}

}  // namespace
