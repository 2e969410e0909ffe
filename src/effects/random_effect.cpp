/*
 * Makes one run of the random effect out of a chain of draws from the shared generator.
 * DrawRandomEffect takes the parameters and then the effect number, RandomEffect adds the file
 * picks and any redraws for blend edges, and a switch hands the result to one effect. Each draw
 * moves the shared state on, so adding, dropping or reordering one changes what a given seed
 * produces.
 */
#include "effects/random_effect.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <vector>

#include "effects/copies.h"
#include "effects/frames.h"
#include "effects/random.h"

namespace {

enum RandomEffectNumber : int {
    RANDOM_BORDER_3D = 0,
    RANDOM_SOLID_FRAME = 1,
    RANDOM_DROP_SHADOW = 2,
    RANDOM_INDENTED_BOX = 3,
    RANDOM_BLEND_EDGES = 4,
    RANDOM_IMAGE_MASK = 5,
    RANDOM_PICTURE_FRAME = 6,
    RANDOM_TEXTURE = 7,
    RANDOM_SPLIT = 8,
    RANDOM_DROP_SHADOW_TOO = 9,  // drawn only when r is 32767
};

// Blend edges is never run with a band narrower than this.
constexpr int kMinBlendBand = 10;

// True for 16384 to 32767, exactly half of the generator's values.
bool Coin() { return NextRandom() > kRandomMax / 2; }

// Drawn in separate initialisers, which run left to right; as arguments of one call their order
// would be unspecified, and a seed could give other colours.
COLORREF RandomColour() {
    const int red = RandomUpTo(255), green = RandomUpTo(255), blue = RandomUpTo(255);
    return RGB(uint8_t(red), uint8_t(green), uint8_t(blue));
}

void DrawSizes(SRandomDraw& draw) {
    draw.size1 = RandomUpTo(50) + 1;
    draw.size2 = RandomUpTo(50) + 1;
}

std::filesystem::path Collection(const SRandomEffectArgs& settings, const char* name) {
    return std::filesystem::path(settings.programFolder) / "img" / name;
}

// A picked file's full path, or none.
std::optional<std::string> PickFrom(const std::filesystem::path& folder) {
    const std::optional<std::string> name = PickRandomFile(folder.string());
    if (!name) return std::nullopt;
    return (folder / *name).string();
}

}  // namespace

// The product is taken in 64 bits because n may be a file count, and 32767 · n overflows 32 bits
// once n passes 65538. With n = 9, a draw of 16384 gives 147456 / 32767 = 4.
int RandomUpTo(int n) { return static_cast<int>(int64_t{NextRandom()} * n / kRandomMax); }

// Takes nineteen draws whatever the effect turns out to be.
SRandomDraw DrawRandomEffect() {
    SRandomDraw draw;
    DrawSizes(draw);
    // They keep the later draws in their places in the sequence.
    NextRandom();  // two draws nobody uses
    NextRandom();
    // Needs both sizes first: 20 and 8 allow 1 to 9, with 9 only for a draw of 32767.
    draw.thickness = RandomUpTo(std::min(draw.size1, draw.size2)) + 1;
    draw.opacity = RandomUpTo(75) + 15;
    draw.verticalSegments = RandomUpTo(10) + 1;
    draw.horizontalSegments = RandomUpTo(10) + 1;
    draw.gap = RandomUpTo(10);
    draw.colourA = RandomColour();
    draw.colourB = RandomColour();
    draw.flag1 = Coin();
    draw.flag2 = Coin();
    // RandomUpTo(3) is 0 for draws up to 10922, about a third of them.
    draw.blendStyle = RandomUpTo(3) != 0 ? BLEND_RANDOM_PATTERN : BLEND_FADE;
    draw.effect = RandomUpTo(9);
    return draw;
}

std::optional<std::string> PickRandomFile(const std::string& folder) {
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code typeError;
        // An entry whose type cannot be read is skipped; its own error code keeps it from ending
        // the walk.
        if (name.empty() || name.front() == '.' || !it->is_regular_file(typeError)) continue;
        names.push_back(name);
    }
    // An error midway discards the names already found. No draw is taken on this path.
    if (ec || names.empty()) return std::nullopt;
    // Directory order differs between file systems; name order keeps a seed reproducible.
    std::sort(names.begin(), names.end());
    // With 4 names a draw of 32767 gives 4, one past the end, hence the cap.
    const size_t pick = std::min(size_t(RandomUpTo(int(names.size()))), names.size() - 1);
    return names[pick];
}

CEffectResult RandomEffect(CPicture& picture, std::unique_ptr<CPicture>& output, const SRandomEffectArgs& settings,
                           SRandomDraw* drawn) {
    if (CEffectResult check = CheckSource(picture); !check.Ok()) return check;
    static std::once_flag seeded;
    // Later runs continue the sequence, so a fixed seed counts here only if set before the first
    // run, which also overrides any earlier SeedRandom.
    std::call_once(seeded, SeedRandomFromClock);

    SRandomDraw draw = DrawRandomEffect();
    std::string firstPath, secondPath;
    const std::filesystem::path masks = Collection(settings, "mask");
    std::optional<std::filesystem::path> folder;
    if (draw.effect == RANDOM_IMAGE_MASK) {
        const std::optional<std::string> first = PickFrom(masks);
        if (!first) return CEffectResult::Failed("No picture to pick in " + masks.string());
        firstPath = *first;
        folder = masks;
    } else if (draw.effect == RANDOM_PICTURE_FRAME) {
        folder = Collection(settings, "frames");
    } else if (draw.effect == RANDOM_TEXTURE || draw.flag1) {
        // With flag1 set a pattern is picked even for effects that take no path, such as the 3D
        // border; that costs a draw, and an empty folder fails the run.
        folder = Collection(settings, "patterns");
    }
    if (folder) {
        const std::optional<std::string> second = PickFrom(*folder);
        if (!second) return CEffectResult::Failed("No picture to pick in " + folder->string());
        secondPath = *second;
    }
    // The sizes are redrawn too, since they cap the thickness: with 30 and 6 it never passes 7,
    // and the loop would not end.
    if (draw.effect == RANDOM_BLEND_EDGES)
        while (draw.thickness < kMinBlendBand) {
            DrawSizes(draw);
            draw.thickness = RandomUpTo(std::min(draw.size1, draw.size2)) + 1;
        }
    // Copied after the redraws, and left untouched by the failures above.
    if (drawn) *drawn = draw;

    const SRandomDraw& d = draw;
    switch (d.effect) {
    case RANDOM_BORDER_3D:
        return Border3D(picture, output, {d.size1, d.size2, d.thickness, d.colourA, d.flag1, d.flag2});
    case RANDOM_SOLID_FRAME:
        return SolidFrame(picture, output,
                          {d.size1, d.size2, d.thickness, d.colourA, d.colourB, d.flag1, secondPath, d.flag2});
    case RANDOM_INDENTED_BOX:
        return IndentedBox(picture, output, {d.size1, d.size1, d.size1, d.size1, d.thickness, d.colourA, d.opacity});
    case RANDOM_BLEND_EDGES: return BlendEdges(picture, output, {d.thickness, d.colourA, false, "", d.blendStyle});
    // Both files come from the mask folder and may be the same one; the later pick is passed
    // first.
    case RANDOM_IMAGE_MASK: return ImageMask(picture, output, {secondPath, firstPath, d.flag1, d.colourA});
    case RANDOM_PICTURE_FRAME: return PictureFrame(picture, output, {secondPath});
    case RANDOM_TEXTURE: return BackgroundTexture(picture, output, {secondPath, d.opacity});
    case RANDOM_SPLIT:
        return SplitImage(picture, output, {d.horizontalSegments, d.verticalSegments, d.flag1, d.colourA, d.gap});
    default:  // RANDOM_DROP_SHADOW and RANDOM_DROP_SHADOW_TOO
        return DropShadow(picture, output,
                          {d.size1, d.size2, d.thickness, d.colourA, d.colourB, d.flag1, secondPath, d.flag2});
    }
}
