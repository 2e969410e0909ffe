// Pictures with alpha through the effects: transparent areas never turn black, the picture's alpha
// stays where an effect adds nothing, and what an effect paints is opaque.
#include <functional>
#include <map>
#include <optional>

#include "effects/copies.h"
#include "effects/random.h"
#include "effects/shapes.h"
#include "effects/text_frame.h"
#include "effects/transparency.h"
#include "fixtures.h"

namespace {

// Runs pictures with an alpha plane or a palette with alpha through the effects and checks which
// alpha and colour each result pixel has. Effects that paint are run twice, on a partly
// transparent fixture and on an opaque probe: where the probe changes, the effect painted and the
// result must be opaque, and elsewhere the old alpha must remain. Effects that only move pixels
// are followed by colour, through a map from colour to alpha. RunCase fixes the random seed, so
// both runs of a case paint the same pixels.
constexpr COLORREF kBackground = RGB(200, 220, 240);
constexpr RGBQUAD kBlack{};

// A plane goes before palette alpha, and a picture with neither counts as opaque. That lets
// results of different kinds be compared by one number.
int AlphaOf(const CPicture& picture, long x, long y) {
    if (picture.AlphaIsValid()) return picture.AlphaGet(x, y);
    return picture.AlphaPaletteIsEnabled() ? picture.GetPixelColor(x, y, false).rgbReserved : 255;
}

// 8 x 8: columns 0-2 fully transparent and black, as many files store them; column 3 half
// transparent; columns 4-7 opaque. Without alpha: the same colours, opaque.
constexpr uint32_t kSide = 8;
uint8_t FixtureAlpha(long x) { return x < 3 ? 0 : x == 3 ? 128 : 255; }

// Both variants have the same stored colours, so differences between their results come from the
// alpha plane alone.
CPicture Fixture(bool withAlpha) {
    CPicture picture =
        MakeColourPicture(kSide, kSide, [](long x, long y) { return x < 3 ? kBlack : PatternColour(x, y); });
    picture.SetType(FORMAT_PNG);
    if (!withAlpha) return picture;
    picture.AlphaCreate();
    for (long y = 0; y < long(kSide); ++y)
        for (long x = 0; x < long(kSide); ++x) picture.AlphaSet(x, y, FixtureAlpha(x));
    return picture;
}

// Every pixel its own colour, opaque: where an effect leaves this picture's pixels as they were, it
// adds nothing there.
CPicture Probe() {
    CPicture picture = PatternPicture(kSide, kSide);
    picture.SetType(FORMAT_PNG);
    return picture;
}

using Runner = std::function<CEffectResult(CPicture&, std::unique_ptr<CPicture>&, const CTempFolder&)>;

struct SAlphaCase {
    std::string name;
    Runner run;
    long left = 0, bottom = 0;  // where the picture's pixel (0, 0) lands in the result
};

// gtest finds this by the type's namespace and uses it to print the parameter in place of raw
// bytes.
void PrintTo(const SAlphaCase& c, std::ostream* os) { *os << c.name; }

// The result of running the effect on picture: its output, or the picture changed in place.
CPicture RunCase(const SAlphaCase& c, CPicture picture, const CTempFolder& folder) {
    std::unique_ptr<CPicture> output;
    // Random edges must choose the same pixels for the fixture and for the probe, or the probe
    // would say nothing about where the fixture was painted.
    SetFixedRandomSeed(5);
    const CEffectResult result = c.run(picture, output, folder);
    SetFixedRandomSeed(std::nullopt);
    EXPECT_TRUE(result.Ok()) << result.Error();
    // An empty slot means the effect worked in place. The picture was taken by value, so the
    // caller's own stays untouched.
    return output ? *output : picture;
}

CEffectResult Blend(CPicture& p, std::unique_ptr<CPicture>& out, int style) {
    return BlendEdges(p, out, SBlendEdgesArgs{2, kBackground, false, {}, style});
}

// The offsets after a runner belong to the arguments in it: a frame with paddings 3 and 2 puts
// pixel (0, 0) at (3, 2). Changing an argument that moves the picture means changing them too.
// Cases without offsets leave the picture at the origin.
const SAlphaCase kCases[] = {
    {"SolidFrame",
     [](CPicture& p, auto& out, auto&) {
         return SolidFrame(p, out, SSolidFrameArgs{3, 2, 1, kBackground, RGB(90, 30, 30), false, {}, true});
     },
     3, 2},
    {"DropShadow",
     [](CPicture& p, auto& out, auto&) {
         return DropShadow(p, out, SDropShadowArgs{3, 3, 2, kBackground, RGB(60, 60, 60), false, {}, true});
     },
     3, 3},
    {"Border3DFramed",
     [](CPicture& p, auto& out, auto&) {
         return Border3D(p, out, SBorder3DArgs{1, 1, 2, RGB(120, 160, 200), false, true});
     },
     4, 4},
    {"Border3DTransparent",
     [](CPicture& p, auto& out, auto&) {
         return Border3D(p, out, SBorder3DArgs{0, 0, 2, RGB(120, 160, 200), true, false});
     }},
    {"IndentedBox",
     [](CPicture& p, auto& out, auto&) {
         return IndentedBox(p, out, SIndentedBoxArgs{1, 1, 1, 1, 1, RGB(0, 0, 128), 50});
     }},
    {"BlendEdgesFade", [](CPicture& p, auto& out, auto&) { return Blend(p, out, BLEND_FADE); }},
    {"BlendEdgesRandom", [](CPicture& p, auto& out, auto&) { return Blend(p, out, BLEND_RANDOM_PATTERN); }},
    {"BlendEdgesJagged", [](CPicture& p, auto& out, auto&) { return Blend(p, out, BLEND_JAGGED); }},
    {"BlendEdgesOverPicture",
     [](CPicture& p, auto& out, const CTempFolder& folder) {
         // Here the edge fades into a tiled picture instead of a colour, and painted pixels must
         // turn opaque in the same way.
         const std::string tile = WritePicture(folder, "tile.png", SolidPicture(3, 3, Rgb(250, 200, 40)));
         return BlendEdges(p, out, SBlendEdgesArgs{2, 0, true, tile, BLEND_FADE});
     }},
    {"ImageMask",
     [](CPicture& p, auto& out, const CTempFolder& folder) {
         // White above, grey below: only the lower half mixes in the background.
         const std::string mask = WritePicture(folder, "mask.png", MakeColourPicture(kSide, kSide, [](long, long y) {
                                                   // Rows count from the bottom, so y < 4 is the lower
                                                   // half.
                                                   return y < 4 ? Rgb(128, 128, 128) : Rgb(255, 255, 255);
                                               }));
         return ImageMask(p, out, SImageMaskArgs{mask, {}, false, kBackground});
     }},
    {"PictureFrame",
     [](CPicture& p, auto& out, const CTempFolder& folder) {
         const std::string frame =
             WritePicture(folder, "frame.png", MakeColourPicture(kSide, kSide, [](long x, long y) {
                              // The window takes in columns 2 to 5, that is a clear, a
                              // half-transparent and two opaque columns, so all three alpha levels
                              // show through the frame.
                              const bool window = x >= 2 && x <= 5 && y >= 2 && y <= 5;
                              return window ? kBlack : Rgb(30, 120, 60);
                          }));
         return PictureFrame(p, out, SPictureFrameArgs{frame});
     }},
    {"BackgroundTexture",
     [](CPicture& p, auto& out, const CTempFolder& folder) {
         const std::string texture = WritePicture(folder, "texture.png", SolidPicture(2, 2, Rgb(250, 200, 40)));
         return BackgroundTexture(p, out, SBackgroundTextureArgs{texture, 40});
     }},
};

class AlphaThroughEffects : public ::testing::TestWithParam<SAlphaCase> {
protected:
    CTempFolder m_folder;
};

TEST_P(AlphaThroughEffects, TransparentAreasKeepTheirAlphaAndNeverTurnBlack) {
    const SAlphaCase& c = GetParam();
    const CPicture source = Fixture(true), probe = Probe();
    const CPicture result = RunCase(c, source, m_folder), probed = RunCase(c, probe, m_folder);
    ASSERT_EQ(result.GetWidth(), probed.GetWidth());
    ASSERT_TRUE(result.AlphaIsValid());
    for (long y = 0; y < long(result.GetHeight()); ++y)
        for (long x = 0; x < long(result.GetWidth()); ++x) {
            // Takes the result position back to the picture, so that colour and alpha can be
            // looked up in the source and the probe.
            const long sx = x - c.left, sy = y - c.bottom;
            SCOPED_TRACE(::testing::Message() << "result pixel (" << x << ", " << y << ")");
            // Padding, border and shadow lie outside the picture and have no source alpha to keep.
            if (!source.IsInside(sx, sy)) {
                EXPECT_EQ(AlphaOf(result, x, y), 255) << "the decoration is opaque";
                continue;
            }
            const RGBQUAD colour = PixelAt(result, x, y);
            const int alpha = FixtureAlpha(sx);
            if (alpha == 0) {
                // The black stored under a fully transparent pixel must be replaced, painted or
                // not; left in place it would show as soon as a viewer ignores the alpha.
                EXPECT_NE(colour, kBlack);
            }
            // The probe is opaque and patterned, so a changed pixel there means the effect painted
            // at this position.
            if (PixelAt(probed, x, y) != PixelAt(probe, sx, sy)) {
                EXPECT_EQ(AlphaOf(result, x, y), 255) << "painted";
            } else {
                EXPECT_EQ(AlphaOf(result, x, y), alpha) << "left as it was";
                if (alpha != 0) {
                    // A half-transparent pixel that is not painted keeps its stored colour; it
                    // must not be mixed into the background. Fully clear pixels are left out
                    // because their black has been replaced.
                    EXPECT_EQ(colour, PixelAt(source, sx, sy));
                }
            }
        }
}

TEST_P(AlphaThroughEffects, OpaquePictureGivesTheSameColoursWithOrWithoutAPlane) {
    const SAlphaCase& c = GetParam();
    const CPicture plain = RunCase(c, Fixture(false), m_folder);
    // An effect must not add a plane to a picture that came without one.
    EXPECT_FALSE(plain.AlphaIsValid());
    CPicture withPlane = Fixture(false);
    // The new plane is opaque throughout, so it must not change a colour; it only sends the effect
    // down the path for alpha.
    withPlane.AlphaCreate();
    const CPicture opaque = RunCase(c, withPlane, m_folder);
    EXPECT_TRUE(SameColours(opaque, plain));
    for (long y = 0; y < long(opaque.GetHeight()); ++y)
        for (long x = 0; x < long(opaque.GetWidth()); ++x) ASSERT_EQ(AlphaOf(opaque, x, y), 255) << x << ", " << y;
}

// The case name becomes part of the test name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Effects, AlphaThroughEffects, ::testing::ValuesIn(kCases),
                         [](const auto& param) { return param.param.name; });

// A palette whose entries carry the alpha: entry 0 clear black, 1 opaque red, 2 half-clear green.
CPicture PaletteAlphaFixture() {
    CPicture picture(kSide, kSide, 4, FORMAT_PNG);
    // RGBQUAD lists blue, green, red and then the reserved byte, which carries the alpha here.
    picture.SetPaletteColor(0, RGBQUAD{0, 0, 0, 0});
    picture.SetPaletteColor(1, RGBQUAD{0, 0, 255, 255});
    picture.SetPaletteColor(2, RGBQUAD{0, 255, 0, 128});
    // The columns are laid out like FixtureAlpha, with 0 before column 3, 128 in it and 255 after
    // it, so that function gives the expected values here too.
    for (long y = 0; y < long(kSide); ++y)
        for (long x = 0; x < long(kSide); ++x) picture.SetPixelIndex(x, y, x < 3 ? 0 : x == 3 ? 2 : 1);
    // The alpha in the entries counts only once this is switched on; until then AlphaOf reports
    // 255.
    picture.AlphaPaletteEnable(true);
    return picture;
}

TEST(PaletteAlpha, CountsAsAlphaOnANewCanvasAndInPlace) {
    const CPicture source = PaletteAlphaFixture();
    std::unique_ptr<CPicture> shadow;
    ASSERT_TRUE(DropShadow(source, shadow, SDropShadowArgs{2, 2, 1, kBackground, 0, false, {}, false}).Ok());
    for (long x = 0; x < long(kSide); ++x) {
        // The paddings are 2, so canvas row 4 is picture row 2, and the columns are shifted by 2.
        EXPECT_EQ(AlphaOf(*shadow, x + 2, 4), FixtureAlpha(x)) << x;
        if (x < 3) {
            // Clear pixels take on the background colour while their alpha stays 0.
            EXPECT_EQ(PixelAt(*shadow, x + 2, 4), RGBtoRGBQUAD(kBackground)) << x;
        }
    }

    std::unique_ptr<CPicture> box;
    // Only the second distance is not negative, which leaves a single bar, one pixel thick and
    // flush with the edge.
    ASSERT_TRUE(IndentedBox(source, box, SIndentedBoxArgs{-1, 0, -1, -1, 1, RGB(0, 0, 128), 50}).Ok());
    // The bar along the bottom row is painted; the rows above keep the palette's alpha.
    for (long x = 0; x < long(kSide); ++x) {
        EXPECT_EQ(AlphaOf(*box, x, 0), 255) << x;
        EXPECT_EQ(AlphaOf(*box, x, 5), FixtureAlpha(x)) << x;
    }
}

TEST(RotatedCopies, ReadsTransparentAreasAsTheColourAndIsOpaque) {
    CPicture clear(kSide, kSide, 24);
    // The canvas is black and wholly clear, so reading it without regard to alpha would give black
    // instead of the colour.
    clear.AlphaSet(uint8_t{0});
    std::unique_ptr<CPicture> output;
    ASSERT_TRUE(RotatedCopies(clear, output, SRotatedCopiesArgs{1, 90, kBackground}).Ok());
    EXPECT_FALSE(output->AlphaIsValid());
    EXPECT_EQ(PixelAt(*output, 0, 0), RGBtoRGBQUAD(kBackground));
}

TEST(TextFrame, InkOnATransparentPictureIsOpaque) {
    CPicture clear(60, 30, 24);
    clear.AlphaSet(uint8_t{0});
    STextFrame frame;
    frame.text = "WM";
    frame.height = -20;
    frame.colour = RGB(10, 20, 200);
    frame.position = 4;
    ASSERT_TRUE(DrawTextFrame(clear, frame).Ok());
    long ink = 0;
    for (long y = 0; y < 30; ++y)
        for (long x = 0; x < 60; ++x) {
            // A pixel is either untouched, with alpha 0 and the plain background colour, or ink.
            // There is nothing in between: soft glyph edges would fail the two checks below.
            if (clear.AlphaGet(x, y) == 0) {
                EXPECT_EQ(PixelAt(clear, x, y), kPlainBackground) << x << ", " << y;
                continue;
            }
            ++ink;
            EXPECT_EQ(clear.AlphaGet(x, y), 255);
            EXPECT_EQ(PixelAt(clear, x, y), Rgb(10, 20, 200));
        }
    // Without this count the loop would also pass if no text had been drawn.
    EXPECT_GT(ink, 20);
}

// Effects that move pixels without painting over them: each pixel that shows a pixel of the picture
// shows its alpha too.
struct SMoveCase {
    std::string name;
    std::function<CEffectResult(CPicture&, std::unique_ptr<CPicture>&)> run;
    int uncoveredAlpha;  // where no pixel of the picture lands: -1 none there
};

void PrintTo(const SMoveCase& c, std::ostream* os) { *os << c.name; }

class AlphaMovesWithPixels : public ::testing::TestWithParam<SMoveCase> {};

TEST_P(AlphaMovesWithPixels, EveryPixelKeepsItsAlpha) {
    // Colours unique to each pixel, alpha varying across and up (never 255, so a plane left as it
    // lay or filled opaque shows).
    CPicture source = MakeColourPicture(10, 6, PatternColour);
    source.AlphaCreate();
    std::map<uint32_t, int> alphaOfColour;
    for (long y = 0; y < 6; ++y)
        for (long x = 0; x < 10; ++x) {
            // The highest value is 9 * 20 + 5 * 5 = 205, so it fits a byte. Values repeat, 20 at
            // (1, 0) and at (0, 4) for one, which is why pixels are recognised by colour and not
            // by alpha.
            const auto alpha = static_cast<uint8_t>(x * 20 + y * 5);
            source.AlphaSet(x, y, alpha);
            const RGBQUAD c = PixelAt(source, x, y);
            // The key leaves out the reserved byte, so whatever it holds cannot spoil the lookup.
            alphaOfColour[uint32_t(c.rgbRed) << 16 | uint32_t(c.rgbGreen) << 8 | c.rgbBlue] = alpha;
        }
    std::unique_ptr<CPicture> output;
    ASSERT_TRUE(GetParam().run(source, output).Ok());
    const CPicture& result = output ? *output : source;
    ASSERT_TRUE(result.AlphaIsValid());
    long shown = 0, uncovered = 0;
    for (long y = 0; y < long(result.GetHeight()); ++y)
        for (long x = 0; x < long(result.GetWidth()); ++x) {
            const RGBQUAD c = PixelAt(result, x, y);
            const auto found = alphaOfColour.find(uint32_t(c.rgbRed) << 16 | uint32_t(c.rgbGreen) << 8 | c.rgbBlue);
            // A known colour shows which source pixel landed here, wherever it was moved. Anything
            // else was added by the effect, so an added colour must not occur in the source.
            if (found != alphaOfColour.end()) {
                ++shown;
                EXPECT_EQ(result.AlphaGet(x, y), found->second) << x << ", " << y;
            } else {
                ++uncovered;
                EXPECT_EQ(result.AlphaGet(x, y), GetParam().uncoveredAlpha) << x << ", " << y;
            }
        }
    // Guards against a result that shows hardly any of the 60 source pixels and so tests next to
    // nothing.
    EXPECT_GT(shown, 20);
    // Checks the case itself in both directions: -1 allows no added pixel, and any other value
    // demands at least one.
    EXPECT_EQ(uncovered > 0, GetParam().uncoveredAlpha >= 0);
}

// The border between split parts is painted and therefore opaque, while the area around the
// triangle is empty and therefore clear. The oval and the circle must show a picture colour in
// every pixel of the result.
const SMoveCase kMoveCases[] = {
    {"MirrorBoth",
     [](CPicture& p, auto& out) {
         return MirrorImage(p, out, SMirrorImageArgs{true, true});
     },
     -1},
    {"SplitWithBorder",
     [](CPicture& p, auto& out) {
         return SplitImage(p, out, SSplitImageArgs{2, 2, true, RGB(9, 9, 9), 2});
     },
     255},
    {"Oval", [](CPicture& p, auto& out) { return OvalShape(p, out); }, -1},
    {"Circle", [](CPicture& p, auto& out) { return CircleShape(p, out); }, -1},
    {"Triangle", [](CPicture& p, auto& out) { return TriangleShape(p, out); }, 0},
};

INSTANTIATE_TEST_SUITE_P(Effects, AlphaMovesWithPixels, ::testing::ValuesIn(kMoveCases),
                         [](const auto& param) { return param.param.name; });

}  // namespace
