// The document's picture commands as batch operations. Ids, menu texts, kernels and the meaning of
// the worker parameters come from the document layer; only the options are declared here.
#include <cmath>

#include "batch/operations.h"
#include "document/commands.h"
#include "document/filter_commands.h"
#include "document/naming.h"
#include "document/picture_commands.h"
#include "document/reduced_pictures.h"
#include "kit/picture.h"

namespace {

// The command's menu text without its accelerator, mnemonic and trailing dots.
std::string MenuText(int id) {
    // An id without a command gives an empty text. As an example, a menu text "&Turn...\tCtrl+T"
    // loses the tab and what follows, then the ampersand, then the dots, and ends as "Turn".
    const CCommandInfo* command = FindCommand(id);
    std::string text = command ? command->text : "";
    // Without a tab, find returns npos and substr keeps the whole text.
    text = text.substr(0, text.find('\t'));
    std::erase(text, '&');
    while (!text.empty() && (text.back() == '.' || text.back() == ' ')) text.pop_back();
    return text;
}

// With nothing more to say the help is the menu text alone; otherwise the two are joined by a
// colon.
std::string HelpOf(int id, const std::string& more) { return more.empty() ? MenuText(id) : MenuText(id) + ": " + more; }

// Leaves error untouched on success. On failure the picture's own message is preferred, and the
// fixed text covers an empty one, so a failure is never reported without words.
bool Report(bool done, const CPicture& picture, std::string& error) {
    if (!done) error = picture.GetLastError()[0] ? picture.GetLastError() : "the operation failed";
    return done;
}

using ParamsFunction = std::function<COpParams(const SOperationInput& input)>;

// A command of the operation runner's worker, run on the picture with the parameters given.
SOperation WorkerOperation(std::string name, int id, std::string help = {}, std::vector<SParam> params = {},
                           ParamsFunction toParams = nullptr) {
    // The id and toParams are captured by value because the function is stored in the operation
    // and runs long after this call has returned.
    return DeclareOperation(std::move(name), HelpOf(id, help), std::move(params),
                            [id, toParams = std::move(toParams)](SOperationInput& input, std::string& error) {
                                // An operation declared without toParams runs with a
                                // value-initialized COpParams.
                                const COpParams params = toParams ? toParams(input) : COpParams{};
                                // The picture goes to Report by reference, and the command has
                                // finished before Report's body starts, so the error text read
                                // there is the one this command left.
                                return Report(RunFilterCommand(input.picture, id, params), input.picture, error);
                            });
}

// Any other command, run by a function of the picture and the arguments.
SOperation PictureOperation(std::string name, int id, std::string help, std::vector<SParam> params,
                            std::function<bool(const SOperationInput& input)> change) {
    // For commands that RunFilterCommand isn't used for. The input is const, but its picture is a
    // reference, so change can still alter the picture itself.
    return DeclareOperation(std::move(name), HelpOf(id, help), std::move(params),
                            [change = std::move(change)](SOperationInput& input, std::string& error) {
                                return Report(change(input), input.picture, error);
                            });
}

// COpParams and CResizeChoice are filled with 32-bit integers, while parameter values are held as
// long.
int32_t Int32(const CArguments& args, const char* name) { return static_cast<int32_t>(args.Int(name)); }

// The limits from here to kMaxRepairIterations go into the parameter declarations below; the
// functions that run the operations don't test them again.
constexpr long kLargest = kMaxDimension;
constexpr long kMaxLevel = 255;
// Ten full turns either way.
constexpr double kMaxTurn = 3600;
constexpr double kSmallestGamma = 0.001;
constexpr double kLargestGamma = 100;
constexpr double kSmallestScale = 0.001;
constexpr double kLargestScale = 64;
constexpr double kLargestRepairRadius = 1;
constexpr long kMaxRepairIterations = 50;
// What the editor's dialogs offer when they open.
constexpr double kRotateAngle = 12.345;
constexpr double kGammaCorrection = 1.23;
constexpr long kColorizeHue = 12, kColorizeSaturation = 50;
constexpr long kShiftRed = 50, kShiftGreen = 0, kShiftBlue = -50;
constexpr double kRepairRadius = 0.25;
constexpr long kRepairIterations = 2;
constexpr long kDecreaseBits = 4;
constexpr long kIncreaseBits = 24;
// These values are what the choice names of --method stand for, and ResizeParamsOf passes them on
// unchanged as the method. Changing one changes which resampling is asked for.
constexpr long kNearestPixel = 1, kBilinear = 0, kBicubic = 2;

// Resize: by the scale, or to the width and height given; with keep-aspect, a dimension left out
// follows the one given.
COpParams ResizeParamsOf(const SOperationInput& input) {
    // Turns the options into a CResizeChoice in one of two ways, by scale or by size, and leaves
    // the conversion to worker parameters to ResizeParams in both.
    const CArguments& a = input.args;
    const CPicture& picture = input.picture;
    CResizeChoice choice;
    choice.method = Int32(a, "method");
    // Given tells an option the user typed from one filled in by its default. Width and height
    // have values either way, so the values alone couldn't show which was meant.
    const bool sized = a.Given("width") || a.Given("height");
    // A typed scale wins. Without any size, the setting m_resize_scale decides: when it is on, the
    // default scale applies; when it is off, the code below runs with the picture's own width and
    // height and asks for the same size.
    if (a.Given("scale") || (!sized && input.settings.m_resize_scale)) {
        choice.scale_image = true;
        choice.scale = static_cast<float>(a.Number("scale"));
        return ResizeParams(picture, choice);
    }
    // A dimension left out starts as the picture's own, through the defaults declared for resize.
    choice.width = Int32(a, "width");
    choice.height = Int32(a, "height");
    // The comparison is true when exactly one of the two was typed. With both typed they are used
    // as they are, even if that distorts the picture, and with neither there is nothing to follow.
    if (a.IsOn("keep-aspect") && a.Given("width") != a.Given("height")) {
        // For a picture of 800 by 400 the ratio is 2. Then --width 300 gives a height of 150, and
        // --height 150 gives a width of 300. Fractions are cut off, not rounded: --width 301 gives
        // 150.5 and so 150.
        const float ratio = static_cast<float>(picture.GetWidth()) / static_cast<float>(picture.GetHeight());
        if (a.Given("width"))
            choice.height = static_cast<int32_t>(std::trunc(static_cast<float>(choice.width) / ratio));
        else choice.width = static_cast<int32_t>(std::trunc(static_cast<float>(choice.height) * ratio));
    }
    return ResizeParams(picture, choice);
}

// The default is a function of the picture rather than a number, because the size isn't known when
// the table is built. The text is what is shown in place of a value.
SParamDefault PictureWidth() {
    return FromPicture("the picture's width", [](const CPicture& p) { return ParamValue(long{p.GetWidth()}); });
}
SParamDefault PictureHeight() {
    return FromPicture("the picture's height", [](const CPicture& p) { return ParamValue(long{p.GetHeight()}); });
}

}  // namespace

std::vector<SOperation> CommandOperations() {
    // The order of the push_back calls is the order of the commands in the table that
    // AllOperations builds, and so the order in which FindOperation searches them.
    std::vector<SOperation> operations;
    // Commands without options: each entry needs only a name and an id, takes its menu text as
    // help and runs with value-initialized parameters. A command that reads parameters needs its
    // own declaration, like those after the loop.
    for (const auto& [name, id] : std::initializer_list<std::pair<const char*, int>>{
             {"mirror", ID_MIRROR},
             {"flip", ID_FLIP},
             {"negative", ID_NEGATIVE},
             {"grayscale", ID_GRAY_SCALE},
             {"rotate-left", ID_ROTATE_LEFT},
             {"rotate-right", ID_ROTATE_RIGHT},
             {"lighten", ID_LIGHTEN},
             {"darken", ID_DARKEN},
             {"contrast", ID_CONTRAST},
             {"noise", ID_ADD_NOISE},
             {"median", ID_MEDIAN},
             {"erode", ID_ERODE},
             {"dilate", ID_DILATE},
             {"contour", ID_CONTOUR},
             {"blur", ID_BLUR},
             {"soften", ID_SOFTEN},
             {"gaussian3x3", ID_GAUSSIAN_3X3},
             {"gaussian5x5", ID_GAUSSIAN_5X5},
             {"sharpen", ID_SHARPEN},
             {"edge", ID_EDGE},
             {"emboss", ID_EMBOSS},
             {"stretch", ID_HISTOGRAM_STRETCH},
             {"equalize", ID_HISTOGRAM_EQUALIZE},
             {"normalize", ID_HISTOGRAM_NORMALIZE},
             {"log", ID_HISTOGRAM_LOG},
             {"root", ID_HISTOGRAM_ROOT},
         })
        operations.push_back(WorkerOperation(name, id));

    // The angle is narrowed to float and packed by ThousandthsParams, as gamma is further down,
    // because the worker's parameters are integers.
    operations.push_back(WorkerOperation(
        "rotate", ID_ROTATE, "turns the picture clockwise by an angle",
        {Real("angle", -kMaxTurn, kMaxTurn, Fixed(kRotateAngle), "degrees, clockwise")},
        [](const SOperationInput& in) { return ThousandthsParams(static_cast<float>(in.args.Number("angle"))); }));

    // Kept in a variable rather than pushed at once, since the check has to be attached before the
    // operation is moved into the table.
    SOperation resize = WorkerOperation(
        "resize", ID_RESIZE, "to a width and height, or by a scale",
        {Integer("width", 1, kLargest, PictureWidth(), "new width"),
         Integer("height", 1, kLargest, PictureHeight(), "new height"),
         Real("scale", kSmallestScale, kLargestScale, FromSetting(&CSettings::m_resize_factor),
              "scale factor, used when neither width nor height is given and scaling is the setting's choice"),
         Flag("keep-aspect", FromSetting(&CSettings::m_resize_keep), "a dimension left out follows the one given"),
         Choice("method", {{"nearest", kNearestPixel}, {"bilinear", kBilinear}, {"bicubic", kBicubic}},
                Fixed(kNearestPixel), "resampling")},
        ResizeParamsOf);
    // The map holds only the options given, so the defaults of width, height and scale can't cause
    // a conflict. For example, --scale 0.5 --width 400 is refused, while --width 400 --height 300
    // passes.
    resize.check = [](const std::map<std::string, ParamValue>& given) -> std::string {
        if (given.count("scale") && (given.count("width") || given.count("height")))
            return "resize takes --scale or --width/--height, not both";
        // An empty text means the options go together.
        return {};
    };
    operations.push_back(std::move(resize));

    operations.push_back(WorkerOperation(
        "decrease-bpp", ID_DECREASE_BPP, "fewer bits per pixel, with a palette",
        {Choice("bpp", {{"1", 1}, {"4", 4}, {"8", 8}}, Fixed(kDecreaseBits), "bits per pixel"),
         Flag("optimized", Fixed(true), "a palette made for the picture (4 and 8 bits) instead of the standard one"),
         Flag("error-diffusion", Fixed(false), "spread the colour error to the neighbours")},
        [](const SOperationInput& in) {
            // The order is bits, palette kind, error diffusion, and a last value that stays 0.
            // With no options given this is {4, 1, 0, 0}; with --bpp 8 --error-diffusion it is {8,
            // 1, 1, 0}.
            return COpParams{Int32(in.args, "bpp"), in.args.IsOn("optimized") ? 1 : 0,
                             in.args.IsOn("error-diffusion") ? 1 : 0, 0};
        }));

    operations.push_back(
        WorkerOperation("increase-bpp", ID_INCREASE_BPP, "more bits per pixel",
                        {Choice("bpp", {{"4", 4}, {"8", 8}, {"24", 24}}, Fixed(kIncreaseBits), "bits per pixel")},
                        [](const SOperationInput& in) {
                            // Only the first value carries an option; the default asks for {24, 0,
                            // 0, 0}.
                            return COpParams{Int32(in.args, "bpp"), 0, 0, 0};
                        }));

    operations.push_back(WorkerOperation(
        "dither", ID_DITHER, "to black and white",
        {Choice("method", {{"fs", 0}, {"ordered", 1}}, Fixed(0L), "Floyd-Steinberg error diffusion or ordered dither")},
        [](const SOperationInput& in) {
            // The number behind the chosen name is passed as it is: fs gives 0 and ordered gives
            // 1.
            return COpParams{Int32(in.args, "method"), 0, 0, 0};
        }));

    // The default level is worked out from the picture, and the cast to long drops the fraction,
    // so a mean of 127.8 gives the level 127.
    operations.push_back(
        WorkerOperation("threshold", ID_THRESHOLD, "grey levels above the level become white, the others black",
                        {Integer("level", 0, kMaxLevel,
                                 FromPicture("the picture's mean grey level",
                                             [](const CPicture& p) { return ParamValue(static_cast<long>(p.Mean())); }),
                                 "level")},
                        [](const SOperationInput& in) {
                            return COpParams{Int32(in.args, "level"), 0, 0, 0};
                        }));

    operations.push_back(
        WorkerOperation("colorize", ID_COLORIZE, "every colour takes one hue and saturation, keeping its lightness",
                        {Integer("hue", 0, kMaxLevel, Fixed(kColorizeHue), "hue"),
                         Integer("saturation", 0, kMaxLevel, Fixed(kColorizeSaturation), "saturation")},
                        [](const SOperationInput& in) {
                            // Shares ID_COLORIZE with shift-rgb, and the first value tells the two
                            // apart: 1 here, 0 there. The defaults give {1, 12, 50, 0}.
                            return COpParams{1, Int32(in.args, "hue"), Int32(in.args, "saturation"), 0};
                        }));

    operations.push_back(
        WorkerOperation("shift-rgb", ID_COLORIZE, "adds to the red, green and blue channels",
                        {Integer("red", -kMaxLevel, kMaxLevel, Fixed(kShiftRed), "red shift"),
                         Integer("green", -kMaxLevel, kMaxLevel, Fixed(kShiftGreen), "green shift"),
                         Integer("blue", -kMaxLevel, kMaxLevel, Fixed(kShiftBlue), "blue shift")},
                        [](const SOperationInput& in) {
                            // The leading 0 selects the shift, and the three amounts follow in the
                            // order red, green, blue. The defaults give {0, 50, 0, -50}. Negative
                            // amounts are allowed and take away from a channel.
                            return COpParams{0, Int32(in.args, "red"), Int32(in.args, "green"), Int32(in.args, "blue")};
                        }));

    // The range starts above zero, so a gamma of 0 lies outside what the option declares.
    operations.push_back(WorkerOperation(
        "gamma", ID_GAMMA, "gamma correction",
        {Real("gamma", kSmallestGamma, kLargestGamma, Fixed(kGammaCorrection), "correction")},
        [](const SOperationInput& in) { return ThousandthsParams(static_cast<float>(in.args.Number("gamma"))); }));

    // Runs through CPicture::Repair instead of the worker, so the radius can be passed as a real
    // number without being packed into integers.
    operations.push_back(PictureOperation(
        "repair", ID_REPAIR, "edge-preserving smoothing",
        {Real("radius", 0, kLargestRepairRadius, Fixed(kRepairRadius), "step of each iteration (at most 0.25 is used)"),
         Integer("iterations", 1, kMaxRepairIterations, Fixed(kRepairIterations), "iterations"),
         Choice("space",
                {{"rgb", SPACE_RGB}, {"hsl", SPACE_HSL}, {"yuv", SPACE_YUV}, {"yiq", SPACE_YIQ}, {"xyz", SPACE_XYZ}},
                Fixed(long{SPACE_RGB}), "colour space")},
        [](const SOperationInput& in) {
            return in.picture.Repair(static_cast<float>(in.args.Number("radius")), in.args.Int("iterations"),
                                     in.args.Int("space"));
        }));

    // Right and bottom are inclusive, which is why their defaults are one less than the size. For
    // a picture of 800 by 600 they are 799 and 599, so the defaults together cover the whole
    // picture, and --left 100 --right 299 asks for 200 columns.
    operations.push_back(PictureOperation(
        "crop", ID_CROP, "cuts the picture to a box, rows counted from the top, right and bottom included",
        {Integer("left", 0, kLargest, Fixed(0L), "first column"),
         Integer("top", 0, kLargest, Fixed(0L), "first row from the top"),
         Integer("right", 0, kLargest,
                 FromPicture("the last column", [](const CPicture& p) { return ParamValue(long{p.GetWidth()} - 1); }),
                 "last column"),
         Integer("bottom", 0, kLargest,
                 FromPicture("the last row", [](const CPicture& p) { return ParamValue(long{p.GetHeight()} - 1); }),
                 "last row from the top")},
        [](const SOperationInput& in) {
            const CArguments& a = in.args;
            return in.picture.Crop(a.Int("left"), a.Int("top"), a.Int("right"), a.Int("bottom"));
        }));

    // The empty list declares no parameters; the function needs nothing but the picture.
    operations.push_back(PictureOperation("pseudo-colors", ID_PSEUDO_COLORS, "a grey picture shown with a hue palette",
                                          {}, [](const SOperationInput& in) { return MakePseudoColours(in.picture); }));

    // Its defaults come from the thumbnail settings, so without options the size is that of the
    // settings the batch runs with.
    operations.push_back(PictureOperation(
        "thumbnail", ID_CREATE_THUMBNAIL, "the picture reduced to the thumbnail size",
        {Integer("width", 1, kLargest, FromSetting(&CSettings::m_thumbnail_width), "width"),
         Integer("height", 1, kLargest, FromSetting(&CSettings::m_thumbnail_height),
                 "height, unless the aspect ratio is kept"),
         Flag("keep-aspect", FromSetting(&CSettings::m_thumbnail_aspect), "the height follows the width")},
        [](const SOperationInput& in) {
            // The declared ranges begin at 1, so a width or height within them keeps its value in
            // the cast to unsigned.
            const CArguments& a = in.args;
            return ReduceToThumbnail(in.picture, static_cast<uint32_t>(a.Int("width")),
                                     static_cast<uint32_t>(a.Int("height")), a.IsOn("keep-aspect"));
        }));

    // The setting isn't a size in pixels itself, so the default goes through IconSide rather than
    // straight from the member as in thumbnail.
    operations.push_back(PictureOperation(
        "icon", ID_SAVE_ICON, "the picture squeezed to a square icon size (write it with --format ico)",
        {Choice("size", {{"8", 8}, {"16", 16}, {"24", 24}, {"32", 32}, {"64", 64}},
                FromSettings([](const CSettings& s) { return ParamValue(long{IconSide(s.m_icon_size)}); }),
                "side in pixels")},
        [](const SOperationInput& in) { return ReduceToIcon(in.picture, static_cast<int>(in.args.Int("size"))); }));

    // Declared directly, as there is no menu command to take an id or help from. It reports
    // success and leaves the picture alone.
    operations.push_back(DeclareOperation("convert", "nothing but load and save", {},
                                          [](SOperationInput&, std::string&) { return true; }));
    return operations;
}
