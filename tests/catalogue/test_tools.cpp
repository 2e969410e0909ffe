// The catalogue of tools: the editor's commands it names, and the values it writes back into the
// settings record.
#include <set>

#include "catalogue/command_list.h"
#include "catalogue/tools.h"
#include "kit/picture.h"
#include "support/pixels.h"

TEST(Catalogue, ToolsNameRealCommandsAndFindThemBack) {
    std::set<std::string> names;
    for (const STool& tool : AllTools()) {
        // insert reports false in second when the name is already there, so uniqueness is checked
        // while the set is built.
        EXPECT_TRUE(names.insert(tool.name).second) << tool.name << " is declared twice";
        // Command 0 marks a tool without a command in the editor; looking up 0 must therefore find
        // nothing, as checked at the end.
        if (tool.command == 0) continue;
        EXPECT_NE(FindCommand(tool.command), nullptr) << tool.name;
        const STool* found = FindToolByCommand(tool.command);
        ASSERT_NE(found, nullptr) << tool.name;
        // Compares the command and not the address, so tools may share one command and the lookup
        // may return either.
        EXPECT_EQ(found->command, tool.command);
    }
    EXPECT_EQ(FindToolByCommand(ID_SOLID_FRAME)->name, "solid-frame");
    EXPECT_TRUE(FindToolByCommand(ID_MEDIAN)->onWorker);
    EXPECT_FALSE(FindToolByCommand(ID_DROP_SHADOW)->onWorker);
    EXPECT_EQ(FindToolByCommand(0), nullptr);
}

TEST(Catalogue, StoresTheValuesAToolRanWithInTheirSettings) {
    const STool& frame = *FindTool("solid-frame");
    CSettings settings;
    // Starts with a picture named and switched on, so that the first store has something to switch
    // off.
    settings.m_frame_bimg = "/pictures/old.jpg";
    settings.m_frame_img = 1;
    const CPicture picture = SolidPicture(4, 4, Rgb(1, 2, 3));

    // An empty optional means no picture, which is different from leaving the option out.
    const CArguments colourOnly(frame.params,
                                {{"x", 7L},
                                 {"border-colour", COLORREF{0x302010}},
                                 {"background-image", std::optional<std::string>()},
                                 {"rounded", true}},
                                settings, picture);
    StoreToolValues(frame, colourOnly, settings);
    EXPECT_EQ(settings.m_frame_x, 7);
    EXPECT_EQ(settings.m_frame_bcol, COLORREF{0x302010});
    EXPECT_EQ(settings.m_frame_rounded, 1);
    EXPECT_EQ(settings.m_frame_img, 0);
    EXPECT_EQ(settings.m_frame_bimg, "/pictures/old.jpg") << "switching the picture off keeps its name";

    // These arguments are resolved against settings that already hold x = 7. The x not given here
    // takes that 7 and is stored back unchanged.
    const CArguments withPicture(frame.params, {{"background-image", std::optional<std::string>("/p/new.png")}},
                                 settings, picture);
    StoreToolValues(frame, withPicture, settings);
    EXPECT_EQ(settings.m_frame_img, 1);
    EXPECT_EQ(settings.m_frame_bimg, "/p/new.png");
    EXPECT_EQ(settings.m_frame_x, 7) << "values not given are stored as they were";

    const STool& resize = *FindTool("resize");
    // Shows that values of other kinds, a fraction and a flag, reach their settings too.
    StoreToolValues(resize, CArguments(resize.params, {{"scale", 0.5}, {"keep-aspect", true}}, settings, picture),
                    settings);
    EXPECT_FLOAT_EQ(settings.m_resize_factor, 0.5f);
    EXPECT_TRUE(settings.m_resize_keep);
}

TEST(Catalogue, ArrowsStepOnlyThroughValuesTheParameterTakes) {
    for (const STool& tool : AllTools())
        for (const SParam& param : tool.params) {
            // Arrows are optional, and their range may be narrower than the parameter's own but
            // never wider. The strict comparison below demands room for at least one step.
            if (!param.arrows) continue;
            SCOPED_TRACE(tool.name + " --" + param.name);
            // Arrows are allowed on whole numbers only.
            EXPECT_EQ(param.kind, ParamKind::Integer);
            EXPECT_GE(param.arrows->minimum, param.min);
            EXPECT_LE(param.arrows->maximum, param.max);
            EXPECT_LT(param.arrows->minimum, param.arrows->maximum);
        }
}

TEST(Catalogue, SettingsChooseResizesScaleAndKeepASwitchedOffPicturesFile) {
    const STool& resize = *FindTool("resize");
    const SParam& scale = *resize.FindParam("scale");
    const CPicture picture = SolidPicture(4, 4, Rgb(1, 2, 3));
    CSettings settings;
    // This setting decides whether resizing goes by scale, and IsPreferred has to follow it both
    // ways.
    settings.m_resize_scale = true;
    EXPECT_TRUE(IsPreferred(scale, settings, picture));
    settings.m_resize_scale = false;
    EXPECT_FALSE(IsPreferred(scale, settings, picture));
    EXPECT_FALSE(IsPreferred(*resize.FindParam("width"), settings, picture)) << "the width has no alternative";
    // The setting is false at this point, so the true checked next can only come from store.
    scale.preferred.store(settings, true);
    EXPECT_TRUE(settings.m_resize_scale);

    const SParam& background = *FindTool("solid-frame")->FindParam("background-image");
    settings.m_frame_img = 0;
    settings.m_frame_bimg = "/p/kept.png";
    // With the switch at 0 the default is no picture, even though a file name is set. The name is
    // still readable through the fallback, so switching the picture off does not lose it.
    EXPECT_FALSE(std::get<std::optional<std::string>>(ResolveDefault(background, settings, picture)).has_value());
    EXPECT_EQ(background.fallback.file(settings), "/p/kept.png");
}
