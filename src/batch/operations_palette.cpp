// The palette editor's files as a batch operation: a JASC or RIFF palette file applied as OK in the
// editor applies it, and the picture's palette written as a RIFF palette file. The reading, writing
// and applying are the document layer's; only the options are declared here.
#include <cstdio>

#include "batch/operations.h"
#include "document/commands.h"
#include "document/palette_file.h"
#include "kit/picture.h"

namespace {

// Taken from the enum so that the option's default keeps matching the mode it names.
constexpr long kDefaultMode = static_cast<long>(PaletteLoadMode::MaintainIndexes);

bool LoadAndApply(CPicture& picture, const std::string& path, PaletteLoadMode mode, std::string& error) {
    // Works on a copy of the palette, so a file that can't be read leaves the picture as it was.
    std::vector<RGBQUAD> palette(picture.GetPalette(), picture.GetPalette() + picture.GetNumColors());
    const CPaletteReadResult read = LoadPaletteFile(path, palette);
    if (!read.ok) {
        error = path + ": " + read.error;
        return false;
    }
    // A differing number of colours is only a warning; the palette is applied all the same.
    if (read.count_mismatch) std::fprintf(stderr, "palette: %s: %s\n", path.c_str(), kCountMismatchText);
    if (!ApplyPaletteToPicture(picture, palette, mode)) {
        error = picture.GetLastError()[0] ? picture.GetLastError() : "the palette could not be applied";
        return false;
    }
    return true;
}

}  // namespace

// One operation both loads and saves, so that a single step can apply a palette and write out the
// result.
SOperation PaletteOperation() {
    SOperation palette = DeclareOperation(
        "palette", "Palette: load a JASC or RIFF palette file into a palette picture, or save its palette",
        {Text("load", Fixed(std::string()), "palette file to apply (JASC text or RIFF)"),
         Integer("mode", 1, 3, Fixed(kDefaultMode),
                 "how --load applies: 1 maintain indexes, 2 nearest color matching, 3 error diffusion dithering"),
         Text("save", Fixed(std::string()), "RIFF palette file to write the palette to (after --load)")},
        [](SOperationInput& input, std::string& error) {
            CPicture& picture = input.picture;
            const std::string& load = input.args.TextOf("load");
            const std::string& save = input.args.TextOf("save");
            // Comes before the palette test, so a picture without a palette passes when there is
            // nothing to do.
            if (load.empty() && save.empty()) return true;
            // Needed for saving as well as loading, since both work on the picture's colour table.
            if (picture.GetNumColors() == 0) {
                error = "the picture has no palette";
                return false;
            }
            const auto mode = static_cast<PaletteLoadMode>(input.args.Int("mode"));
            // Loading comes first, and a failure there ends the step before any file is written.
            if (!load.empty() && !LoadAndApply(picture, load, mode, error)) return false;
            if (save.empty()) return true;
            // The palette is asked for again here because loading may have changed it, so the file
            // gets the colours now in the picture.
            return SavePaletteFile(save, std::span(picture.GetPalette(), picture.GetNumColors()), error);
        });
    // Looks at which options were given, not at their values. For example, --mode 2 --save out.pal
    // is refused, because the mode matters only when a palette is loaded.
    palette.check = [](const std::map<std::string, ParamValue>& given) -> std::string {
        if (!given.count("load") && !given.count("save")) return "palette needs --load FILE or --save FILE";
        if (given.count("mode") && !given.count("load")) return "palette --mode goes with --load";
        return {};
    };
    return palette;
}
