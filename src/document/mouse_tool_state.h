#pragma once
// What the mouse tools keep per document: the current tool, the pending pick, and the text the text
// tool stamps. All views of a document share it.
#include <cstddef>
#include <string>

#include "document/font_record.h"
#include "kit/kit_types.h"

enum class CTool : int {
    TextPlaced = -1,  // the text was stamped; no tool is checked until one is chosen
    Move = 0,
    Select = 1,
    Zoom = 2,
    Text = 3,
};

// A pick waits for the next left click on the picture and acts on the pixel clicked. The view's
// pick step (view/mouse_tools.cpp) is where each kind acts.
enum class CPickKind : int {
    None = 0,
    Transparency = 1,
    ChangeColour = 2,
};

// The text tool's stamp as the text dialog leaves it.
struct CTextStamp {
    std::string text;
    CFontRecord font;
    COLORREF colour = 0;
    friend bool operator==(const CTextStamp&, const CTextStamp&) = default;
};

// The select tool counts at most this many points while the button is held; the closing point
// makes one more.
inline constexpr size_t kMaxDrawnSelectionPoints = 7998;
