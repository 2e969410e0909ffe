/*
 * Maps command ids to icons from one static table. CommandIcons builds the table on first use and
 * registers the built-in drawings before handing it out; CommandIcon searches it by id and picks
 * the desktop theme's image or the built-in one; ApplyCommandIcons puts the results on the actions
 * of a command table. A new icon needs a row here and, in the resources, an SVG with the row's
 * last name.
 */
#include "app/command_icons.h"

#include <QAction>

#include "acquire/acquire_commands.h"
#include "app/app_commands.h"
#include "app/frame_commands.h"
#include "document/commands.h"
#include "platform/command_table.h"
#include "view/picture_view.h"

namespace {
// Looked for as an exact match among the sizes a theme reports, so a nearby size does not count.
constexpr int kButtonIconSize = 16;
}

// The resource lives in a static library: it must be pulled in by name.
static void LoadOwnIcons() { Q_INIT_RESOURCE(icons); }

const std::vector<SCommandIcon>& CommandIcons() {
    static const std::vector<SCommandIcon> icons = [] {
        // Done inside the initialiser, so it happens once and before a caller can form a
        // :/command-icons/ path from the table.
        LoadOwnIcons();
        return std::vector<SCommandIcon>{
            // toolbar 128
            {ID_FILE_NEW, "document-new", "new"},
            {ID_FILE_OPEN, "document-open", "open"},
            {ID_FILE_SAVE, "document-save", "save"},
            {ID_FILE_PRINT, "document-print", "print"},
            {ID_ACQUIRE, "scanner", "acquire"},
            {ID_EDIT_CUT, "edit-cut", "cut"},
            {ID_EDIT_COPY, "edit-copy", "copy"},
            {ID_EDIT_PASTE, "edit-paste", "paste"},
            {ID_EDIT_UNDO, "edit-undo", "undo"},
            {ID_EDIT_REDO, "edit-redo", "redo"},
            {ID_VIEW_ZOOM_IN, "zoom-in", "zoom_in"},
            {ID_VIEW_ZOOM_NORMAL, "zoom-original", "zoom_normal"},
            {ID_VIEW_ZOOM_OUT, "zoom-out", "zoom_out"},
            {ID_TOOL_MOVE, nullptr, "tool_move"},
            {ID_TOOL_SELECT, nullptr, "tool_select"},
            {ID_TOOL_ZOOM, nullptr, "tool_zoom"},
            {ID_TOOL_TEXT, "insert-text", "tool_text"},
            {ID_VIEW_HISTOGRAM, nullptr, "histogram"},
            {ID_PALETTE, nullptr, "palette"},
            {ID_APPLY_RECIPE, nullptr, "recipe"},
            {ID_APP_ABOUT, "help-about", "about"},
            // toolbar 149, less those above and its two images that belong to no command here
            {ID_OPTIONS, "document-properties", "options"},
            {ID_APP_EXIT, "application-exit", "exit"},
            {ID_ROTATE, "object-rotate-right", "rotate"},
            {ID_FLIP, "object-flip-vertical", "flip"},
            {ID_MIRROR, "object-flip-horizontal", "mirror"},
            {ID_RESIZE, nullptr, "resize"},
            {ID_CROP, nullptr, "crop"},
            {ID_GRAY_SCALE, nullptr, "gray_scale"},
            {ID_NEGATIVE, nullptr, "negative"},
            {ID_DECREASE_BPP, nullptr, "decrease_bpp"},
            {ID_INCREASE_BPP, nullptr, "increase_bpp"},
            {ID_SET_TRANSPARENCY, nullptr, "set_transparency"},
            {ID_REMOVE_TRANSPARENCY, nullptr, "remove_transparency"},
            {ID_DROP_SHADOW, nullptr, "drop_shadow"},
            {ID_3D_FRAMES, nullptr, "3d_frames"},
            {ID_SOLID_FRAME, nullptr, "solid_frame"},
            {ID_INDENTED_BOX, nullptr, "indented_box"},
            {ID_TEXT_FRAME, nullptr, "text_frame"},
            {ID_BLEND_EDGES, nullptr, "blend_edges"},
            {ID_BACKGROUND_TEXTURE, nullptr, "background_texture"},
            {ID_IMAGE_MASK, nullptr, "image_mask"},
            {ID_PICTURE_FRAME, nullptr, "picture_frame"},
        };
    }();
    return icons;
}

QIcon CommandIcon(int id) {
    for (const SCommandIcon& icon : CommandIcons()) {
        if (icon.id != id) continue;
        // A theme image scaled down to the buttons' size blurs: the theme serves where it has that size.
        if (icon.themeName) {
            // A theme that lacks the name gives an icon with no sizes, which falls through to the
            // drawing below, as does one that offers only 22 and 32 pixels.
            const QIcon themed = QIcon::fromTheme(QLatin1String(icon.themeName));
            if (themed.availableSizes().contains(QSize(kButtonIconSize, kButtonIconSize))) return themed;
        }
        // For ID_FILE_NEW this makes :/command-icons/new.svg. The last name in a row must
        // therefore not be null.
        return QIcon(QStringLiteral(":/command-icons/%1.svg").arg(QLatin1String(icon.ownIcon)));
    }
    return {};
}

void ApplyCommandIcons(CCommandTable& commands) {
    // Rows whose command has no action in this table are passed over, so the list may name more
    // commands than are registered.
    for (const SCommandIcon& icon : CommandIcons())
        if (QAction* action = commands.Action(icon.id)) action->setIcon(CommandIcon(icon.id));
}
