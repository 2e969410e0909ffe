// The picture commands of the editor's Image, Filters and Channels menus as tools. Ids and menu
// texts come from the command list.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <span>

#include "catalogue/command_list.h"
#include "catalogue/picture_operations.h"
#include "catalogue/tools.h"
#include "kit/palette_file.h"
#include "kit/picture.h"

namespace {

// The command's menu text without its accelerator, mnemonic and trailing dots.
std::string MenuText(int id) {
    // An id without a command gives an empty text. The tab and what follows it go first, since the
    // dots to be stripped stand before it: "&Open...\tCtrl+O" becomes "Open". With no tab, find
    // returns npos and the whole text stays.
    const SCommandInfo* command = FindCommand(id);
    std::string text = command ? command->text : "";
    text = text.substr(0, text.find('\t'));
    std::erase(text, '&');
    while (!text.empty() && (text.back() == '.' || text.back() == ' ')) text.pop_back();
    return text;
}

// With nothing to add, the menu text stands alone, without a colon.
std::string HelpOf(int id, const std::string& more) { return more.empty() ? MenuText(id) : MenuText(id) + ": " + more; }

// Writes error only on failure, and falls back to a fixed text when the picture holds no message,
// so that a failed tool still gives a reason. It must run after the change, because it reads the
// message that change left in the picture.
bool Report(bool done, const CPicture& picture, std::string& error) {
    if (!done) error = picture.GetLastError()[0] ? picture.GetLastError() : "the operation failed";
    return done;
}

// A command that changes the picture through the kit, run on the editor's worker thread.
STool WorkerTool(std::string name, int id, std::string help, std::vector<SParam> params,
                 std::function<bool(const SToolInput& input)> change) {
    // The tool owns its change function, which is moved into the wrapper, so nothing here has to
    // outlive the call. The callback gets the input as const, which protects the arguments but not
    // the picture: the callbacks change that in place.
    STool tool = DeclareTool(id, std::move(name), HelpOf(id, help), std::move(params),
                             [change = std::move(change)](SToolInput& input, std::string& error) {
                                 return Report(change(input), input.picture, error);
                             });
    // This mark is the one difference from PictureTool, which leaves the field as DeclareTool set
    // it.
    tool.onWorker = true;
    return tool;
}

// Any other command, run by a function of the picture and the arguments.
STool PictureTool(std::string name, int id, std::string help, std::vector<SParam> params,
                  std::function<bool(const SToolInput& input)> change) {
    // For changes that fail with a message in the picture, as Report looks nowhere else. A tool
    // with reasons of its own to give, such as a file name, calls DeclareTool directly, as
    // PaletteTool does.
    return DeclareTool(id, std::move(name), HelpOf(id, help), std::move(params),
                       [change = std::move(change)](SToolInput& input, std::string& error) {
                           return Report(change(input), input.picture, error);
                       });
}

constexpr long kLargest = kMaxDimension;
// The thumbnail dialog's arrows step through small sizes; any size up to kLargest may be typed.
constexpr SRange kThumbnailSideSteps{1, 100};
// Also the largest uint8_t, so levels, hues and saturations within this bound pass through the
// casts below unchanged.
constexpr long kMaxLevel = 255;
// Ten whole turns, allowed in either direction.
constexpr double kMaxTurn = 3600;
// One thousandth, a whole unit in the form in which Thousandths carries the gamma.
constexpr double kSmallestGamma = 0.001;
constexpr double kLargestGamma = 100;
constexpr double kSmallestScale = 0.001;
constexpr double kLargestScale = 64;
constexpr double kLargestRepairRadius = 1;
constexpr long kMaxRepairIterations = 50;
// What the editor's dialogs offer when they open.
constexpr double kRotateAngle = 12.345;
constexpr double kGammaCorrection = 1.23;
// Both lie on the scale from 0 to 255 that colorize declares, so the hue is not in degrees.
constexpr long kColorizeHue = 12, kColorizeSaturation = 50;
constexpr long kShiftRed = 50, kShiftGreen = 0, kShiftBlue = -50;
constexpr double kRepairRadius = 0.25;
constexpr long kRepairIterations = 2;
constexpr long kDecreaseBits = 4;
constexpr long kIncreaseBits = 24;
// These go unchanged to Resample as its method. They are not a ranking: bilinear is 0 and nearest
// is 1.
constexpr long kNearestPixel = 1, kBilinear = 0, kBicubic = 2;

// A round trip through thousandths, so that 1.23 travels as 1230 and digits past the third decimal
// do not reach the kit.
float Thousandths(double value) { return FromThousandths(ToThousandths(static_cast<float>(value))); }
// An angle kept in whole thousandths, divided exactly, so that whole turns stay whole.
float AngleInThousandths(double value) { return static_cast<float>(ToThousandths(static_cast<float>(value)) / 1000.0); }

// Resize: by the scale, or to the width and height given; with keep-aspect, a dimension left out
// follows the one given.
SPictureSize ResizeTarget(const SToolInput& input, const SParam& scale) {
    const CArguments& a = input.args;
    const CPicture& picture = input.picture;
    SResizeChoice choice;
    // Notes whether any dimension was given at all; without it a preference for scaling in the
    // settings would override an explicit --width.
    const bool sized = a.Given("width") || a.Given("height") || a.Given("long-side");
    // A given scale wins outright. One left out is used only when no dimension was given and the
    // settings prefer scaling, and a.Number then yields the parameter's default, the resize factor
    // from the settings.
    if (a.Given("scale") || (!sized && IsPreferred(scale, input.settings, picture))) {
        choice.scale_image = true;
        choice.scale = static_cast<float>(a.Number("scale"));
        return ResizedSize(picture, choice);
    }
    // A side left out takes its default, the picture's own. On a 600 x 400 picture --width 300
    // without keep-aspect therefore gives 300 x 400.
    choice.width = a.Int32("width");
    choice.height = a.Int32("height");
    if (a.Given("long-side")) {
        // The longer side takes the length, the other keeps the picture's shape.
        const auto longSide = static_cast<float>(a.Int("long-side"));
        // For a 4000 x 3000 picture and a long side of 1000, longer is 4000, so the width is 1000
        // * 4000 / 4000 = 1000 and the height 1000 * 3000 / 4000 = 750. A portrait picture works
        // the same way with the roles swapped.
        const float longer = static_cast<float>(std::max(picture.GetWidth(), picture.GetHeight()));
        choice.width = ComputedSide(longSide * static_cast<float>(picture.GetWidth()) / longer);
        choice.height = ComputedSide(longSide * static_cast<float>(picture.GetHeight()) / longer);
        return ResizedSize(picture, choice);
    }
    // The != between the two flags is true when exactly one side was given. With both given they
    // are used as they are, whatever keep-aspect says; with neither, the picture's own size
    // stands.
    if (a.IsOn("keep-aspect") && a.Given("width") != a.Given("height")) {
        const float ratio = static_cast<float>(picture.GetWidth()) / static_cast<float>(picture.GetHeight());
        // For an 800 x 600 picture the ratio is 4/3, so --width 400 gives a height of 300 and
        // --height 300 a width of 400.
        if (a.Given("width")) choice.height = ComputedSide(static_cast<float>(choice.width) / ratio);
        else choice.width = ComputedSide(static_cast<float>(choice.height) * ratio);
    }
    return ResizedSize(picture, choice);
}

// The commands without parameters: one kit call each.
using PlainChange = bool (*)(CPicture& picture);
// change is a plain function pointer, so the lambdas in the table must not capture anything. A
// command that needs arguments cannot be a row here and is declared in CommandTools instead.
struct SPlainCommand {
    const char* name;
    int id;
    PlainChange change;
};

// Convolution kernels, rows in storage order.
template <long Size, long Divisor, long Offset, long... Values>
bool Convolve(CPicture& picture) {
    // Values must hold Size * Size numbers, 9 for a size of 3 and 25 for 5; the compiler does not
    // check this. Being static, the array exists once for each kernel and stays valid after the
    // call.
    static constexpr long kValues[] = {Values...};
    return picture.Filter(kValues, Size, Divisor, Offset);
}

// The brightness and contrast of the three light commands.
constexpr long kLightStep = 20;
// Lighten and darken pass this contrast with a step of 20 up or down; the contrast command passes
// 120 with a step of 0.
constexpr long kPlainContrast = 100;
constexpr long kStrongContrast = 120;
constexpr long kNoiseLevel = 50;
constexpr long kMedianSize = 3;
constexpr long kMorphologySize = 2;

// The blurring and sharpening kernels use the sum of their values as divisor, so that an even area
// keeps its brightness: sharpen has 15 - 8 = 7 and gaussian5x5 adds up to 52. A changed value
// needs its divisor changed with it. Edge and emboss add up to 0 and pass 0 as divisor, and emboss
// adds an offset of 127. Names must stay unique, as tools are looked up by name.
const SPlainCommand kPlainCommands[] = {
    {"mirror", ID_MIRROR, [](CPicture& p) { return p.Mirror(); }},
    {"flip", ID_FLIP, [](CPicture& p) { return p.Flip(); }},
    {"negative", ID_NEGATIVE, [](CPicture& p) { return p.Negative(); }},
    {"grayscale", ID_GRAY_SCALE, [](CPicture& p) { return p.GrayScale(); }},
    {"rotate-left", ID_ROTATE_LEFT, [](CPicture& p) { return p.RotateLeft(); }},
    {"rotate-right", ID_ROTATE_RIGHT, [](CPicture& p) { return p.RotateRight(); }},
    {"lighten", ID_LIGHTEN, [](CPicture& p) { return p.Light(kLightStep, kPlainContrast); }},
    {"darken", ID_DARKEN, [](CPicture& p) { return p.Light(-kLightStep, kPlainContrast); }},
    {"contrast", ID_CONTRAST, [](CPicture& p) { return p.Light(0, kStrongContrast); }},
    {"noise", ID_ADD_NOISE, [](CPicture& p) { return p.Noise(kNoiseLevel); }},
    {"median", ID_MEDIAN, [](CPicture& p) { return p.Median(kMedianSize); }},
    {"erode", ID_ERODE, [](CPicture& p) { return p.Erode(kMorphologySize); }},
    {"dilate", ID_DILATE, [](CPicture& p) { return p.Dilate(kMorphologySize); }},
    {"contour", ID_CONTOUR, [](CPicture& p) { return p.Contour(); }},
    {"blur", ID_BLUR, Convolve<3, 9, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1>},
    {"soften", ID_SOFTEN, Convolve<3, 16, 0, 1, 1, 1, 1, 8, 1, 1, 1, 1>},
    {"gaussian3x3", ID_GAUSSIAN_3X3, Convolve<3, 16, 0, 1, 2, 1, 2, 4, 2, 1, 2, 1>},
    {"gaussian5x5", ID_GAUSSIAN_5X5,
     Convolve<5, 52, 0, 0, 1, 2, 1, 0, 1, 3, 4, 3, 1, 2, 4, 8, 4, 2, 1, 3, 4, 3, 1, 0, 1, 2, 1, 0>},
    {"sharpen", ID_SHARPEN, Convolve<3, 7, 0, -1, -1, -1, -1, 15, -1, -1, -1, -1>},
    {"edge", ID_EDGE, Convolve<3, 0, 0, -1, -1, -1, -1, 8, -1, -1, -1, -1>},
    {"emboss", ID_EMBOSS, Convolve<3, 0, 127, 0, 0, -1, 0, 0, 0, 1, 0, 0>},
    {"stretch", ID_HISTOGRAM_STRETCH, [](CPicture& p) { return p.HistogramStretch(); }},
    {"equalize", ID_HISTOGRAM_EQUALIZE, [](CPicture& p) { return p.HistogramEqualize(); }},
    {"normalize", ID_HISTOGRAM_NORMALIZE, [](CPicture& p) { return p.HistogramNormalize(); }},
    {"log", ID_HISTOGRAM_LOG, [](CPicture& p) { return p.HistogramLog(); }},
    {"root", ID_HISTOGRAM_ROOT, [](CPicture& p) { return p.HistogramRoot(); }},
};

// Taken from the enumerator, so the default follows it if its number changes.
constexpr long kDefaultPaletteMode = static_cast<long>(PaletteLoadMode::MaintainIndexes);

// Applies a palette file as OK in the palette editor does with that mode; a count that does not
// match the file is a warning, not a failure.
bool LoadAndApplyPalette(CPicture& picture, const std::string& path, PaletteLoadMode mode, std::string& error) {
    // Works on a copy with as many entries as the picture has colours, so a file that cannot be
    // read leaves the picture as it was.
    std::vector<RGBQUAD> palette(picture.GetPalette(), picture.GetPalette() + picture.GetNumColors());
    const SPaletteReadResult read = LoadPaletteFile(path, palette);
    if (!read.ok) {
        // The path goes in front because the reader's own message is passed on as it is.
        error = path + ": " + read.error;
        return false;
    }
    if (read.count_mismatch)
        std::fprintf(stderr, "palette: %s: %s\n", path.c_str(),
                     CountMismatchText(read.file_colours, palette.size()).c_str());
    if (!ApplyPaletteToPicture(picture, palette, mode)) {
        error = picture.GetLastError()[0] ? picture.GetLastError() : "the palette could not be applied";
        return false;
    }
    return true;
}

STool PaletteTool() {
    // Uses DeclareTool directly, since its function writes errors about files and missing palettes
    // that the picture's last error would not hold. The tool is kept in a variable so that check
    // can be added before it is returned.
    STool palette = DeclareTool(
        ID_PALETTE, "palette", "Palette: load a JASC or RIFF palette file into a palette picture, or save its palette",
        {Text("load", Fixed(std::string()), "palette file to apply (JASC text or RIFF)"),
         Integer("mode", 1, 3, Fixed(kDefaultPaletteMode),
                 "how --load applies: 1 maintain indexes, 2 nearest color matching, 3 error diffusion dithering"),
         WritesFile(Text("save", Fixed(std::string()), "RIFF palette file to write the palette to (after --load)"))},
        [](SToolInput& input, std::string& error) {
            CPicture& picture = input.picture;
            const std::string& load = input.args.TextOf("load");
            const std::string& save = input.args.TextOf("save");
            // Both texts are empty by default, so a run with neither succeeds and changes nothing;
            // check is what asks for at least one.
            if (load.empty() && save.empty()) return true;
            // Stops both loading and saving for a picture without palette entries, such as a
            // 24-bit one.
            if (picture.GetNumColors() == 0) {
                error = "the picture has no palette";
                return false;
            }
            // The number is cast straight to the enum, so the enumerators must keep the values 1
            // to 3 that the parameter's help names.
            const auto mode = static_cast<PaletteLoadMode>(input.args.Int("mode"));
            // Loading comes before saving, so the file saved holds the palette as applied, and a
            // failed load writes no file.
            if (!load.empty() && !LoadAndApplyPalette(picture, load, mode, error)) return false;
            if (save.empty()) return true;
            // The palette and its length are asked for again here, because applying a loaded
            // palette may have changed them.
            return SavePaletteFile(save, std::span(picture.GetPalette(), picture.GetNumColors()), error);
        });
    // Sees only the arguments that were given, not the defaults. That is what lets it notice a
    // --mode without --load, since mode has a value in either case once the tool runs.
    palette.check = [](const std::map<std::string, ParamValue>& given) -> std::string {
        if (!given.count("load") && !given.count("save")) return "palette needs --load FILE or --save FILE";
        if (given.count("mode") && !given.count("load")) return "palette --mode goes with --load";
        return {};
    };
    return palette;
}

// The icon size setting keeps the side's position among the five sizes.
SParamDefault IconSizeSetting() {
    // The setting holds a position while the parameter holds a side in pixels, so reading converts
    // one way and store converts back. The two must stay inverses, or storing a size would change
    // it.
    SParamDefault setting = FromSettings([](const CSettings& s) { return ParamValue(long{IconSide(s.m_icon_size)}); });
    setting.store = [](CSettings& s, const ParamValue& value) {
        // std::get throws if the value is not a long, which is why the getter above widens the
        // side to long.
        s.m_icon_size = IconSizeIndex(static_cast<int>(std::get<long>(value)));
    };
    return setting;
}

SParamDefault PictureWidth() {
    // A function of the picture and not a number, as the width is not known when the tool is
    // declared.
    return FromPicture("the picture's width", [](const CPicture& p) { return ParamValue(long{p.GetWidth()}); });
}
SParamDefault PictureHeight() {
    return FromPicture("the picture's height", [](const CPicture& p) { return ParamValue(long{p.GetHeight()}); });
}

}  // namespace

// Builds the list afresh on each call: first the table's plain commands, then the tools with
// parameters or functions of their own. The declarations only describe the work; pictures,
// settings and arguments are read when a tool runs or a default is asked for.
std::vector<STool> CommandTools() {
    std::vector<STool> operations;
    // Each lambda copies the row's function pointer, so it does not depend on the loop variable.
    for (const SPlainCommand& command : kPlainCommands)
        operations.push_back(
            WorkerTool(command.name, command.id, {}, {},
                       [change = command.change](const SToolInput& in) { return change(in.picture); }));

    // Positive angles turn clockwise. The angle goes through whole thousandths, so 90 becomes
    // 90000 and then exactly 90 again.
    operations.push_back(WorkerTool(
        "rotate", ID_ROTATE, "turns the picture clockwise by an angle",
        {Real("angle", -kMaxTurn, kMaxTurn, Fixed(kRotateAngle), "degrees, clockwise")},
        [](const SToolInput& in) { return in.picture.Rotate(AngleInThousandths(in.args.Number("angle"))); }));

    // Held in a variable because check is set before the tool moves into the list. Width, height
    // and long-side default to the picture's own size, so only the scale preference can make a
    // call without arguments change it.
    STool resize = WorkerTool(
        "resize", ID_RESIZE, "to a width and height, or by a scale",
        {Integer("width", 1, kLargest, PictureWidth(), "new width"),
         Integer("height", 1, kLargest, PictureHeight(), "new height"),
         Preferred(
             Real("scale", kSmallestScale, kLargestScale, FromSetting(&CSettings::m_resize_factor),
                  "scale factor, used when neither width nor height is given and scaling is the setting's choice"),
             FromSetting(&CSettings::m_resize_scale)),
         Flag("keep-aspect", FromSetting(&CSettings::m_resize_keep), "a dimension left out follows the one given"),
         Integer("long-side", 1, kLargest,
                 FromPicture("the picture's longer side",
                             [](const CPicture& p) { return ParamValue(long{std::max(p.GetWidth(), p.GetHeight())}); }),
                 "the longer side's new length, the other side following it"),
         Choice("method", {{"nearest", kNearestPixel}, {"bilinear", kBilinear}, {"bicubic", kBicubic}},
                Fixed(kNearestPixel), "resampling")},
        [](const SToolInput& in) {
            // ResizeTarget needs the scale parameter itself to ask whether the settings prefer it.
            // It is looked up when the tool runs, not while this list is being built. Both names
            // must match the declaration above, because the results are dereferenced at once.
            const SPictureSize size = ResizeTarget(in, *FindTool("resize")->FindParam("scale"));
            return in.picture.Resample(size.width, size.height, in.args.Int32("method"));
        });
    resize.check = [](const std::map<std::string, ParamValue>& given) -> std::string {
        // Width and height count as one way, together or alone. --width 300 --height 200 gives 1
        // and passes; --scale 2 --width 300 gives 2 and is refused. No argument at all gives 0,
        // which is allowed and leaves the choice to the settings.
        const size_t ways =
            given.count("scale") + (given.count("width") || given.count("height") ? 1 : 0) + given.count("long-side");
        if (ways > 1) return "resize takes one of --scale, --width/--height and --long-side";
        return {};
    };
    operations.push_back(std::move(resize));

    // The palette choice matters for 4 and 8 bits, as the help says. Both flags are passed on for
    // 1 bit too, so it is left to DecreaseBppWithPalette to deal with them there.
    operations.push_back(WorkerTool(
        "decrease-bpp", ID_DECREASE_BPP, "fewer bits per pixel, with a palette",
        {Choice("bpp", {{"1", 1}, {"4", 4}, {"8", 8}}, Fixed(kDecreaseBits), "bits per pixel"),
         Flag("optimized", Fixed(true), "a palette made for the picture (4 and 8 bits) instead of the standard one"),
         Flag("error-diffusion", Fixed(false), "spread the colour error to the neighbours")},
        [](const SToolInput& in) {
            return DecreaseBppWithPalette(in.picture, static_cast<uint32_t>(in.args.Int("bpp")),
                                          in.args.IsOn("optimized"), in.args.IsOn("error-diffusion"));
        }));

    // 1 is not offered, since no smaller depth could be raised to it.
    operations.push_back(WorkerTool(
        "increase-bpp", ID_INCREASE_BPP, "more bits per pixel",
        {Choice("bpp", {{"4", 4}, {"8", 8}, {"24", 24}}, Fixed(kIncreaseBits), "bits per pixel")},
        [](const SToolInput& in) { return in.picture.IncreaseBpp(static_cast<uint32_t>(in.args.Int("bpp"))); }));

    // The choices stand for the method numbers Dither takes, so a new name needs a number that
    // Dither knows.
    operations.push_back(WorkerTool(
        "dither", ID_DITHER, "to black and white",
        {Choice("method", {{"fs", 0}, {"ordered", 1}}, Fixed(0L), "Floyd-Steinberg error diffusion or ordered dither")},
        [](const SToolInput& in) { return in.picture.Dither(in.args.Int("method")); }));

    // Without a level the picture's mean is used, cut to a whole number: a mean of 127.8 gives
    // 127. The range from 0 to 255 keeps the cast to uint8_t exact.
    operations.push_back(WorkerTool(
        "threshold", ID_THRESHOLD, "grey levels above the level become white, the others black",
        {Integer("level", 0, kMaxLevel,
                 FromPicture("the picture's mean grey level",
                             [](const CPicture& p) { return ParamValue(static_cast<long>(p.Mean())); }),
                 "level")},
        [](const SToolInput& in) { return in.picture.Threshold(static_cast<uint8_t>(in.args.Int("level"))); }));

    operations.push_back(WorkerTool("colorize", ID_COLORIZE,
                                    "every colour takes one hue and saturation, keeping its lightness",
                                    {Integer("hue", 0, kMaxLevel, Fixed(kColorizeHue), "hue"),
                                     Integer("saturation", 0, kMaxLevel, Fixed(kColorizeSaturation), "saturation")},
                                    [](const SToolInput& in) {
                                        return in.picture.Colorize(static_cast<uint8_t>(in.args.Int("hue")),
                                                                   static_cast<uint8_t>(in.args.Int("saturation")));
                                    }));

    // Shares its command id with colorize, so the id alone does not tell the two apart; the name
    // does. Both help texts begin with the same menu text for that reason.
    operations.push_back(WorkerTool("shift-rgb", ID_COLORIZE, "adds to the red, green and blue channels",
                                    {Integer("red", -kMaxLevel, kMaxLevel, Fixed(kShiftRed), "red shift"),
                                     Integer("green", -kMaxLevel, kMaxLevel, Fixed(kShiftGreen), "green shift"),
                                     Integer("blue", -kMaxLevel, kMaxLevel, Fixed(kShiftBlue), "blue shift")},
                                    [](const SToolInput& in) {
                                        // Shifts are signed and passed as long, unlike colorize's
                                        // values, because a cast to uint8_t would turn -50 into
                                        // 206.
                                        return in.picture.ShiftRGB(in.args.Int("red"), in.args.Int("green"),
                                                                   in.args.Int("blue"));
                                    }));

    // The lower bound keeps zero and negative corrections out.
    operations.push_back(
        WorkerTool("gamma", ID_GAMMA, "gamma correction",
                   {Real("gamma", kSmallestGamma, kLargestGamma, Fixed(kGammaCorrection), "correction")},
                   [](const SToolInput& in) { return in.picture.Gamma(Thousandths(in.args.Number("gamma"))); }));

    // Declared with PictureTool, so it is not marked for the worker thread as the tools above are.
    // A radius up to 1 is accepted although the help promises an effect only up to 0.25.
    operations.push_back(PictureTool(
        "repair", ID_REPAIR, "edge-preserving smoothing",
        {Real("radius", 0, kLargestRepairRadius, Fixed(kRepairRadius), "step of each iteration (at most 0.25 is used)"),
         Integer("iterations", 1, kMaxRepairIterations, Fixed(kRepairIterations), "iterations"),
         Choice("space",
                {{"rgb", SPACE_RGB}, {"hsl", SPACE_HSL}, {"yuv", SPACE_YUV}, {"yiq", SPACE_YIQ}, {"xyz", SPACE_XYZ}},
                Fixed(long{SPACE_RGB}), "colour space")},
        [](const SToolInput& in) {
            return in.picture.Repair(static_cast<float>(in.args.Number("radius")), in.args.Int("iterations"),
                                     in.args.Int("space"));
        }));

    // Columns and rows count from 0, so in a 640 x 480 picture right and bottom default to 639 and
    // 479. Each side can be given alone, and the others then stay at the picture's edges.
    operations.push_back(PictureTool(
        "crop", ID_CROP, "cuts the picture to a box, rows counted from the top, right and bottom included",
        {Length(Integer("left", 0, kLargest, Fixed(0L), "first column")),
         Length(Integer("top", 0, kLargest, Fixed(0L), "first row from the top")),
         Integer("right", 0, kLargest,
                 FromPicture("the last column", [](const CPicture& p) { return ParamValue(long{p.GetWidth()} - 1); }),
                 "last column"),
         Integer("bottom", 0, kLargest,
                 FromPicture("the last row", [](const CPicture& p) { return ParamValue(long{p.GetHeight()} - 1); }),
                 "last row from the top")},
        [](const SToolInput& in) {
            const CArguments& a = in.args;
            return in.picture.Crop(a.Int("left"), a.Int("top"), a.Int("right"), a.Int("bottom"));
        }));

    // The default is the picture's current level, so a run without --level asks for the opacity it
    // already has.
    operations.push_back(PictureTool(
        "opacity", ID_ALPHA_OPACITY, "the alpha channel's opacity level (an opaque channel is made first if none)",
        {Integer("level", 0, kMaxLevel,
                 FromPicture("the picture's opacity level",
                             [](const CPicture& p) { return ParamValue(long{p.AlphaGetMax()}); }),
                 "level")},
        [](const SToolInput& in) { return SetOpacityLevel(in.picture, static_cast<uint8_t>(in.args.Int("level"))); }));

    operations.push_back(PictureTool("pseudo-colors", ID_PSEUDO_COLORS, "a grey picture shown with a hue palette", {},
                                     [](const SToolInput& in) { return MakePseudoColours(in.picture); }));

    // All three parameters fall back to the settings, so the same command can give different sizes
    // under different settings. The arrow limits of 1 and 100 do not narrow the range that Integer
    // accepts.
    operations.push_back(
        PictureTool("thumbnail", ID_CREATE_THUMBNAIL, "the picture reduced to the thumbnail size",
                    {WithArrows(Integer("width", 1, kLargest, FromSetting(&CSettings::m_thumbnail_width), "width"),
                                kThumbnailSideSteps.minimum, kThumbnailSideSteps.maximum),
                     WithArrows(Integer("height", 1, kLargest, FromSetting(&CSettings::m_thumbnail_height),
                                        "height, unless the aspect ratio is kept"),
                                kThumbnailSideSteps.minimum, kThumbnailSideSteps.maximum),
                     Flag("keep-aspect", FromSetting(&CSettings::m_thumbnail_aspect), "the height follows the width")},
                    [](const SToolInput& in) {
                        // The height is passed on even when keep-aspect is on; ReduceToThumbnail
                        // gets the flag with it and settles which one counts.
                        const CArguments& a = in.args;
                        return ReduceToThumbnail(in.picture, static_cast<uint32_t>(a.Int("width")),
                                                 static_cast<uint32_t>(a.Int("height")), a.IsOn("keep-aspect"));
                    }));

    // The result is square whatever the picture's shape, so 100 x 50 at size 32 becomes 32 x 32.
    // The sizes listed must match those the setting's position stands for, or a stored position
    // would give a side that is not among the choices.
    operations.push_back(PictureTool(
        "icon", ID_SAVE_ICON, "the picture squeezed to a square icon size (write it with --format ico)",
        {Choice("size", {{"8", 8}, {"16", 16}, {"24", 24}, {"32", 32}, {"64", 64}}, IconSizeSetting(),
                "side in pixels")},
        [](const SToolInput& in) { return ReduceToIcon(in.picture, static_cast<int>(in.args.Int("size"))); }));

    // Has no menu command, hence the id 0 and the direct DeclareTool: HelpOf would find no menu
    // text and start the help with a colon. It succeeds without touching the picture.
    operations.push_back(
        DeclareTool(0, "convert", "nothing but load and save", {}, [](SToolInput&, std::string&) { return true; }));
    operations.push_back(PaletteTool());
    return operations;
}
