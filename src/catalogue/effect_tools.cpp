// The border and effect operations, with the parameters of their tools and the settings they
// remember.
#include <memory>

#include "catalogue/command_list.h"
#include "catalogue/tools.h"
#include "effects/change_colour.h"
#include "effects/copies.h"
#include "effects/frames.h"
#include "effects/random_effect.h"
#include "effects/shapes.h"
#include "effects/text_frame.h"

namespace {

using CEffectCall = std::function<CEffectResult(CPicture& source, std::unique_ptr<CPicture>& output)>;

// Runs an effect and takes its result in place of the picture. No effect (a picture option switched
// off) leaves the picture as it is.
bool TakeEffect(CPicture& picture, std::string& error, const CEffectCall& effect) {
    // Counts as success and leaves error untouched, so a tool whose picture option is off ends
    // without a change and without a message.
    if (!effect) return true;
    std::unique_ptr<CPicture> output;
    // The effect gets the picture as its source and puts its result into output, which is still
    // empty here. The swap comes only after a good result, so whatever a failing effect left in
    // output is dropped with the unique_ptr and does not reach the picture.
    const CEffectResult result = effect(picture, output);
    if (!result.Ok()) {
        error = result.Error();
        return false;
    }
    // An effect may succeed without making an output; there is nothing to swap then, and testing
    // the pointer first keeps a null one from being dereferenced.
    if (output) picture.Swap(*output);
    return true;
}

// An operation that runs an effect with the arguments given.
STool EffectTool(int command, std::string name, std::string help, std::vector<SParam> params,
                 std::function<CEffectCall(const SToolInput&)> bind) {
    // Works in two steps: bind reads the input and returns an effect call with its arguments tied
    // in, and TakeEffect then runs that call on the input's picture. bind itself is moved into the
    // tool and called afresh at each run, so the arguments are looked up anew each time.
    return DeclareTool(command, std::move(name), std::move(help), std::move(params),
                       [bind = std::move(bind)](SToolInput& input, std::string& error) {
                           // The call that bind returns is a temporary that lives until TakeEffect
                           // is done, and the input outlives both. The bind functions below rely
                           // on this: many of their calls hold a reference to input.args, so a
                           // call must not be kept and run later.
                           return TakeEffect(input.picture, error, bind(input));
                       });
}

// An effect without parameters.
STool ShapeTool(int command, std::string name, std::string help, CEffectCall effect) {
    // There is nothing to read from the input, so bind just hands out a copy of the stored effect.
    // Copying instead of moving keeps the tool able to run again.
    return EffectTool(command, std::move(name), std::move(help), {},
                      [effect = std::move(effect)](const SToolInput&) { return effect; });
}

// Bounds padding and thickness alike in solid-frame and drop-shadow. A length worked out from a
// percentage is clamped to it as well: 75% of an 800 by 600 picture is 450 pixels and becomes 300.
constexpr long kMaxPadding = 300;
// Shared by the margins and the thickness of border3d.
constexpr long kMaxBevel = 1000;
// Limits both the distances of the box bars and their size. The arrows stop far earlier, at
// kArrowsTo.
constexpr long kMaxDistance = 100000;
// For the two opacity parameters. They are plain integers and not lengths, so 50 is taken while
// 50% is refused.
constexpr long kMaxPercent = 100;
constexpr long kMaxBlendSize = 250;
// Holds for each direction on its own, so a picture can be cut into as many as 200 * 200 = 40000
// segments.
constexpr long kMaxSegments = 200;
// Split segments always stand apart.
constexpr long kMinGap = 1;
constexpr long kMaxGap = 100;
// In degrees and used with both signs: ten full turns either way.
constexpr long kMaxAngle = 3600;
constexpr long kMaxTextEdge = 100000;
constexpr long kMaxFontHeight = 2000;
constexpr long kMaxFontWeight = 1000;
// Positions count from 0, so 8 is the ninth and last place.
constexpr long kLastTextPosition = 8;
constexpr long kMaxHueStep = 255;
// How far the editor's arrows step where that is less than may be typed: the common reach of a
// dialog's arrows, and the thicknesses, band and text distances that its templates offered.
constexpr int kArrowsTo = 100;
constexpr int kThicknessArrows = 50;
// Below kMaxBlendSize on purpose of the range split: a band of 250 can be typed, but the arrows
// end at 200.
constexpr int kBlendSizeArrows = 200;
constexpr int kTextEdgeArrows = 400;

// A box bar's distance from its edge; -1 for no bar.
SParam BoxDistance(std::string name, int CSettings::*member, std::string help) {
    // The arrows start at -1 like the typed range; from 0 they could not reach the value that
    // removes the bar. As a length the distance can also be a percentage: 25% of an 800 by 600
    // picture gives 150, which is past the arrows' 100 but well inside the typed range.
    return WithArrows(Length(Integer(std::move(name), -1, kMaxDistance, FromSetting(member), std::move(help))), -1,
                      kArrowsTo);
}

// The tiled background picture that the frame-like effects fill with unless told to use the colour.
SParam BackgroundImage(SParamDefault fallback) {
    // The fallback is handed in because each effect remembers a picture and a switch of its own.
    // The name is the same for all of them, since the two readers below look the value up by it.
    return Picture("background-image", std::move(fallback),
                   "tiled background picture; --no-background-image fills with the colour");
}

// The background picture's path, or "" when the colour is used.
std::string BackgroundPath(const CArguments& args) { return args.PictureOf("background-image").value_or(""); }
// Asks whether a path is present, not whether it is empty: an empty remembered path whose switch
// is on still counts as using the picture. BackgroundPath returns "" in both cases, so the effects
// are given both answers.
bool UsesBackground(const CArguments& args) { return args.PictureOf("background-image").has_value(); }

}  // namespace

// Builds the list in the order in which it is returned. The usual entry has two halves: parameters
// whose defaults come from CSettings, and a bind function that reads them by name. The names in
// both halves must agree, because CArguments throws for a name that was not declared, and that
// shows only when the tool runs, not when it is built.
std::vector<STool> EffectTools() {
    std::vector<STool> operations;

    // The background takes two settings: m_frame_img is the switch and m_frame_bimg the path.
    // Switching the picture off therefore does not lose the remembered path.
    operations.push_back(
        EffectTool(ID_SOLID_FRAME, "solid-frame", "a solid border around the picture on a larger background",
                   {Length(Integer("x", 0, kMaxPadding, FromSetting(&CSettings::m_frame_x), "horizontal padding")),
                    Length(Integer("y", 0, kMaxPadding, FromSetting(&CSettings::m_frame_y), "vertical padding")),
                    WithArrows(Length(Integer("thickness", 0, kMaxPadding, FromSetting(&CSettings::m_frame_thickness),
                                              "border thickness")),
                               0, kThicknessArrows),
                    Colour("background", FromSetting(&CSettings::m_frame_bgcol), "background colour"),
                    Colour("border-colour", FromSetting(&CSettings::m_frame_bcol), "border colour"),
                    BackgroundImage(PictureSetting(&CSettings::m_frame_img, &CSettings::m_frame_bimg)),
                    Flag("rounded", FromSetting(&CSettings::m_frame_rounded), "rounded outer corners")},
                   [](const SToolInput& in) {
                       // Capturing this reference by reference binds to the input's own arguments
                       // and not to the local name, so the returned call stays valid after bind
                       // has ended.
                       const CArguments& a = in.args;
                       return [&a](CPicture& source, std::unique_ptr<CPicture>& output) {
                           // The braces fill the effect's arguments by position, so their order
                           // must follow that of the fields. x, y and thickness are all int:
                           // exchanging two of them would still compile and draw a different
                           // frame.
                           return SolidFrame(
                               source, output,
                               {a.Int32("x"), a.Int32("y"), a.Int32("thickness"), a.ColourOf("background"),
                                a.ColourOf("border-colour"), UsesBackground(a), BackgroundPath(a), a.IsOn("rounded")});
                       };
                   }));

    // Keeps its own set of settings, separate from those of solid-frame, so the values remembered
    // for one tool do not change the defaults of the other.
    operations.push_back(EffectTool(
        ID_DROP_SHADOW, "drop-shadow", "a soft shadow right of and below the picture on a larger background",
        {Length(Integer("x", 0, kMaxPadding, FromSetting(&CSettings::m_drop_shadow_x), "horizontal padding")),
         Length(Integer("y", 0, kMaxPadding, FromSetting(&CSettings::m_drop_shadow_y), "vertical padding")),
         WithArrows(Length(Integer("thickness", 0, kMaxPadding, FromSetting(&CSettings::m_drop_shadow_thickness),
                                   "shadow thickness")),
                    0, kThicknessArrows),
         Colour("background", FromSetting(&CSettings::m_drop_shadow_bgcol), "background colour"),
         Colour("shadow-colour", FromSetting(&CSettings::m_drop_shadow_bcol), "shadow colour"),
         BackgroundImage(PictureSetting(&CSettings::m_drop_shadow_img, &CSettings::m_drop_shadow_bimg)),
         Flag("draw-border", FromSetting(&CSettings::m_drop_shadow_border), "a one-pixel line around the picture")},
        [](const SToolInput& in) {
            const CArguments& a = in.args;
            return [&a](CPicture& source, std::unique_ptr<CPicture>& output) {
                // The same sequence as for solid-frame, except that the last flag asks for the
                // line around the picture instead of rounded corners.
                return DropShadow(
                    source, output,
                    {a.Int32("x"), a.Int32("y"), a.Int32("thickness"), a.ColourOf("background"),
                     a.ColourOf("shadow-colour"), UsesBackground(a), BackgroundPath(a), a.IsOn("draw-border")});
            };
        }));

    // The margins and inner-line have fixed defaults, which neither read nor store a setting:
    // unless given they are 0, 0 and on at every run. Thickness, colour and transparent start from
    // what the settings hold.
    operations.push_back(EffectTool(
        ID_3D_FRAMES, "border3d", "a bevelled frame in shades of one colour, or the picture's own edges bevelled",
        {Length(Integer("margin-x", 0, kMaxBevel, Fixed(0L), "unpainted margin left and right")),
         Length(Integer("margin-y", 0, kMaxBevel, Fixed(0L), "unpainted margin below and above")),
         WithArrows(
             Length(Integer("thickness", 0, kMaxBevel, FromSetting(&CSettings::m_3d_thickness), "bevel thickness")), 0,
             kThicknessArrows),
         Colour("colour", FromSetting(&CSettings::m_3d_bcol), "bevel colour"),
         Flag("transparent", FromSetting(&CSettings::m_3d_transparent), "bevel the picture's own edges"),
         Flag("inner-line", Fixed(true), "a black line between bevel and picture")},
        [](const SToolInput& in) {
            const CArguments& a = in.args;
            return [&a](CPicture& source, std::unique_ptr<CPicture>& output) {
                // The two flags at the end are both bool, so only their order tells the
                // transparent bevel from the inner line.
                return Border3D(source, output,
                                {a.Int32("margin-x"), a.Int32("margin-y"), a.Int32("thickness"), a.ColourOf("colour"),
                                 a.IsOn("transparent"), a.IsOn("inner-line")});
            };
        }));

    // Each side has its own distance, so any of the four bars can be left out with -1 while the
    // others stay. Size, colour and opacity are shared by all the bars.
    operations.push_back(EffectTool(
        ID_INDENTED_BOX, "indented-box", "translucent bars inside the picture, as if a box were pressed into it",
        {BoxDistance("top", &CSettings::m_box_top, "top bar's distance; -1 for none"),
         BoxDistance("bottom", &CSettings::m_box_bottom, "bottom bar's distance; -1 for none"),
         BoxDistance("left", &CSettings::m_box_left, "left bar's distance; -1 for none"),
         BoxDistance("right", &CSettings::m_box_right, "right bar's distance; -1 for none"),
         WithArrows(Length(Integer("size", 0, kMaxDistance, FromSetting(&CSettings::m_box_bs), "bar size")), 0,
                    kArrowsTo),
         Colour("colour", FromSetting(&CSettings::m_box_bcol), "bar colour"),
         Integer("opacity", 0, kMaxPercent, FromSetting(&CSettings::m_box_opacity),
                 "the picture's weight under the bars, in percent")},
        [](const SToolInput& in) {
            const CArguments& a = in.args;
            return [&a](CPicture& source, std::unique_ptr<CPicture>& output) {
                // Top, bottom, left, right and size are five ints in a row; the compiler would not
                // notice a changed order.
                return IndentedBox(source, output,
                                   {a.Int32("top"), a.Int32("bottom"), a.Int32("left"), a.Int32("right"),
                                    a.Int32("size"), a.ColourOf("colour"), a.Int32("opacity")});
            };
        }));

    // Kept in a local first, because EffectTool has no argument for usesRandom and the mark has to
    // be set before the tool is moved into the list.
    STool blend = EffectTool(
        ID_BLEND_EDGES, "blend-edges", "dissolves the picture's edges into the background",
        {WithArrows(
             Length(Integer("size", 1, kMaxBlendSize, FromSetting(&CSettings::m_blurEdge_bs), "width of the band")), 1,
             kBlendSizeArrows),
         Colour("colour", FromSetting(&CSettings::m_blurEdge_bcol), "background colour"),
         BackgroundImage(PictureSetting(&CSettings::m_blurEdge_img, &CSettings::m_blurEdge_bimg)),
         Choice("style", {{"fade", BLEND_FADE}, {"random", BLEND_RANDOM_PATTERN}, {"jagged", BLEND_JAGGED}},
                FromSetting(&CSettings::m_blurEdge_choice), "edge style")},
        [](const SToolInput& in) {
            const CArguments& a = in.args;
            return [&a](CPicture& source, std::unique_ptr<CPicture>& output) {
                // A choice is held as the number behind its name, so style is read like an
                // integer: "jagged" arrives here as BLEND_JAGGED.
                return BlendEdges(
                    source, output,
                    {a.Int32("size"), a.ColourOf("colour"), UsesBackground(a), BackgroundPath(a), a.Int32("style")});
            };
        });
    // Marks the tool as a whole, so it also holds when the style is fade.
    blend.usesRandom = true;
    operations.push_back(std::move(blend));

    // The mask has a path setting but no switch, so --no-mask has nothing to store and the
    // remembered path stays the default. The background picture does have a switch, and its being
    // off can be remembered.
    operations.push_back(EffectTool(
        ID_IMAGE_MASK, "image-mask",
        "mixes the picture with the background through a mask picture (white keeps the picture)",
        {Picture("mask", PictureSetting(&CSettings::m_maskIt_bimg),
                 "mask picture; --no-mask leaves the picture as it is"),
         BackgroundImage(PictureSetting(&CSettings::m_maskIt_img, &CSettings::m_maskIt_bimg2)),
         Colour("colour", FromSetting(&CSettings::m_maskIt_bcol), "background colour")},
        [](const SToolInput& in) -> CEffectCall {
            const CArguments& a = in.args;
            // An empty call makes TakeEffect leave the picture alone. The return type is spelled
            // out above because nullptr and the lambda below have no common type to deduce.
            if (!a.PictureOf("mask")) return nullptr;
            return [&a](CPicture& source, std::unique_ptr<CPicture>& output) {
                // Dereferencing the mask relies on the check before the lambda was made. The path
                // stands before the flag here, the other way round than in the frames and
                // blend-edges.
                return ImageMask(source, output,
                                 {*a.PictureOf("mask"), BackgroundPath(a), UsesBackground(a), a.ColourOf("colour")});
            };
        }));

    // The remembered path alone is the default, as for the mask, so the frame is on unless
    // --no-frame is given.
    operations.push_back(
        EffectTool(ID_PICTURE_FRAME, "picture-frame",
                   "lays a frame picture over the picture; its black (in a JPEG frame, nearly black) shows the picture",
                   {Picture("frame", PictureSetting(&CSettings::m_picture_bimg),
                            "frame picture; --no-frame leaves the picture as it is")},
                   [](const SToolInput& in) -> CEffectCall {
                       const CArguments& a = in.args;
                       // Has to come before the call is built, since that call dereferences the
                       // path without asking again.
                       if (!a.PictureOf("frame")) return nullptr;
                       return [&a](CPicture& source, std::unique_ptr<CPicture>& output) {
                           return PictureFrame(source, output, {*a.PictureOf("frame")});
                       };
                   }));

    // Goes to DeclareTool directly because the text is drawn onto the input's picture itself:
    // there is no output to swap in, and the function reports its own errors. Font, weight, italic
    // and underline have fixed defaults, while the text, height, position, distances and colour
    // start from the settings.
    operations.push_back(DeclareTool(
        ID_TEXT_FRAME, "text-frame", "writes a line of text onto the picture at one of nine places",
        {Text("text", FromSetting(&CSettings::m_frameText_txt), "the text"),
         Text("font", Fixed(std::string()), "font face; empty for the default font"),
         Length(Integer("height", -kMaxFontHeight, kMaxFontHeight, FromSetting(&CSettings::m_frameText_height),
                        "font height: positive the cell height, negative the character height")),
         Integer("weight", 0, kMaxFontWeight, Fixed(0L), "font weight, 0 normal, 700 bold"),
         Flag("italic", Fixed(false), "italic"), Flag("underline", Fixed(false), "underlined"),
         Integer("position", 0, kLastTextPosition, FromSetting(&CSettings::m_frameText_pos),
                 "0 top left, 1 top centre, 2 top right, 3-5 middle, 6-8 bottom"),
         WithArrows(Length(Integer("horz", 0, kMaxTextEdge, FromSetting(&CSettings::m_frameText_horz),
                                   "distance from the horizontal edge")),
                    0, kTextEdgeArrows),
         WithArrows(Length(Integer("vert", 0, kMaxTextEdge, FromSetting(&CSettings::m_frameText_vert),
                                   "distance from the vertical edge")),
                    0, kTextEdgeArrows),
         Colour("colour", FromSetting(&CSettings::m_frameText_col), "text colour")},
        [](SToolInput& in, std::string& error) {
            const CArguments& a = in.args;
            STextFrame frame;
            frame.text = a.TextOf("text");
            frame.face = a.TextOf("font");
            // The sign chooses the meaning, so the range runs both ways and negative percentages
            // are accepted: -10% of an 800 by 600 picture is -60, a character height of 60.
            frame.height = a.Int("height");
            frame.weight = a.Int("weight");
            frame.italic = a.IsOn("italic");
            frame.underline = a.IsOn("underline");
            frame.colour = a.ColourOf("colour");
            // The casts to int lose nothing, as the declared ranges end at 8 and 100000.
            frame.position = static_cast<int>(a.Int("position"));
            frame.edgeHorizontal = static_cast<int>(a.Int("horz"));
            frame.edgeVertical = static_cast<int>(a.Int("vert"));
            const CEffectResult result = DrawTextFrame(in.picture, frame);
            // error is written only on failure; the returned flag is what says whether the text
            // was drawn.
            if (!result.Ok()) error = result.Error();
            return result.Ok();
        }));

    // Opacity weighs the texture here but the picture in indented-box, so the same number works in
    // opposite directions in the two tools.
    operations.push_back(
        EffectTool(ID_BACKGROUND_TEXTURE, "texture", "mixes a tiled texture picture into the picture",
                   {Picture("texture", PictureSetting(&CSettings::m_texture_bimg),
                            "texture picture; --no-texture leaves the picture as it is"),
                    Integer("opacity", 0, kMaxPercent, FromSetting(&CSettings::m_texture_opacity),
                            "the texture's weight: 0 all picture, 100 all texture")},
                   [](const SToolInput& in) -> CEffectCall {
                       const CArguments& a = in.args;
                       // Without a texture there is no path to dereference below; the empty call
                       // ends the run as a success.
                       if (!a.PictureOf("texture")) return nullptr;
                       return [&a](CPicture& source, std::unique_ptr<CPicture>& output) {
                           return BackgroundTexture(source, output, {*a.PictureOf("texture"), a.Int32("opacity")});
                       };
                   }));

    operations.push_back(
        EffectTool(ID_MIRROR_IMAGE, "mirror-image", "doubles the picture with mirrored copies to the right and below",
                   {Flag("horizontal", FromSetting(&CSettings::m_mirror_horz), "a mirrored copy to the right"),
                    Flag("vertical", FromSetting(&CSettings::m_mirror_vert), "an upside-down copy below")},
                   [](const SToolInput& in) {
                       const CArguments& a = in.args;
                       return [&a](CPicture& source, std::unique_ptr<CPicture>& output) {
                           // Vertical comes first, against the order of the declaration. Both are
                           // bool, so exchanging them would compile and put the copy on the wrong
                           // side.
                           return MirrorImage(source, output, {a.IsOn("vertical"), a.IsOn("horizontal")});
                       };
                   }));

    // horizontal counts columns and vertical counts rows: 3 and 2 cut the picture into six
    // segments. The gap needs no arrow range of its own, since its typed range already ends at 100
    // and ArrowRange falls back to that.
    operations.push_back(EffectTool(
        ID_SPLIT_IMAGE, "split-image", "cuts the picture into segments spread apart by gaps",
        {WithArrows(
             Integer("horizontal", 1, kMaxSegments, FromSetting(&CSettings::m_split_horz), "segments side by side"), 1,
             kArrowsTo),
         WithArrows(Integer("vertical", 1, kMaxSegments, FromSetting(&CSettings::m_split_vert), "segments stacked"), 1,
                    kArrowsTo),
         Length(Integer("gap", kMinGap, kMaxGap, FromSetting(&CSettings::m_split_gap), "gap between segments")),
         Flag("border", FromSetting(&CSettings::m_split_border), "lines at the segment edges"),
         Colour("border-colour", FromSetting(&CSettings::m_split_bcol), "line colour")},
        [](const SToolInput& in) {
            const CArguments& a = in.args;
            return [&a](CPicture& source, std::unique_ptr<CPicture>& output) {
                // The gap goes last although it is declared before the border and its colour.
                return SplitImage(source, output,
                                  {a.Int32("horizontal"), a.Int32("vertical"), a.IsOn("border"),
                                   a.ColourOf("border-colour"), a.Int32("gap")});
            };
        }));

    // The arrows begin at 0, so a negative angle, which may go down to -3600, has to be typed.
    // Neither number is a length, so percentages are refused for both.
    operations.push_back(EffectTool(
        ID_ROTATED_COPIES, "rotated-copies", "averages copies turned by a growing angle onto a square canvas",
        {WithArrows(Integer("copies", 0, kMaxRotatedCopies, FromSetting(&CSettings::m_spin_copies), "number of copies"),
                    0, kArrowsTo),
         WithArrows(Integer("angle", -kMaxAngle, kMaxAngle, FromSetting(&CSettings::m_spin_angle),
                            "angle between copies, degrees"),
                    0, kArrowsTo),
         Colour("colour", FromSetting(&CSettings::m_spin_bcol), "colour the first copy is averaged with")},
        [](const SToolInput& in) {
            const CArguments& a = in.args;
            return [&a](CPicture& source, std::unique_ptr<CPicture>& output) {
                return RotatedCopies(source, output, {a.Int32("copies"), a.Int32("angle"), a.ColourOf("colour")});
            };
        }));

    operations.push_back(EffectTool(
        ID_CHANGE_COLOUR, "change-colour", "gives the pixels near the hue of one colour the hue of another",
        {Colour("from", FromSetting(&CSettings::m_colour_bcol), "colour to change"),
         Colour("to", FromSetting(&CSettings::m_colour_new_bcol), "new colour (its hue)"),
         WithArrows(Integer("tolerance", 0, kMaxHueStep, FromSetting(&CSettings::m_colour_tr),
                            "largest hue difference, exclusive"),
                    0, kArrowsTo)},
        [](const SToolInput& in) {
            const CArguments& a = in.args;
            return [&a](CPicture& source, std::unique_ptr<CPicture>& output) {
                // Two colours of one type stand side by side: the first is looked for, the second
                // supplies the hue.
                return ChangeColour(source, output, {a.ColourOf("from"), a.ColourOf("to"), a.Int32("tolerance")});
            };
        }));

    operations.push_back(ShapeTool(ID_OVAL, "oval", "the picture spread over its inscribed ellipse", OvalShape));
    // Shares OvalShape with the entry above; only command, name and help differ, so a change to
    // that function changes both tools.
    operations.push_back(
        ShapeTool(ID_ELLIPSE_TRANSFORM, "ellipse", "the ellipse transform (the same as oval)", OvalShape));
    operations.push_back(
        ShapeTool(ID_CIRCLE, "circle", "the picture squashed square, then spread over a circle", CircleShape));
    // Like the other shapes it declares no parameters, so the function is passed as it is and no
    // arguments are looked up.
    operations.push_back(ShapeTool(ID_SQUARE, "square", "the picture squashed to a square", SquareShape));
    operations.push_back(
        ShapeTool(ID_TRIANGLE, "triangle", "every row compressed into an upward triangle", TriangleShape));

    // Declares no parameters; all it takes from the input is the program folder in the settings.
    STool random = EffectTool(ID_RANDOM_EFFECT, "random",
                              "one of the border effects with random parameters and collection pictures", {},
                              [](const SToolInput& in) {
                                  const SRandomEffectArgs settings{in.settings.m_program_folder};
                                  // Captured by value, unlike the arguments of the other tools:
                                  // settings is a local of bind and gone by the time the effect
                                  // runs, so a reference to it would dangle.
                                  return [settings](CPicture& picture, std::unique_ptr<CPicture>& output) {
                                      return RandomEffect(picture, output, settings);
                                  };
                              });
    // Set before the move, as for blend-edges, because the list takes over the tool as it is at
    // that moment.
    random.usesRandom = true;
    operations.push_back(std::move(random));
    return operations;
}
