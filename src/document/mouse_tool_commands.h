#pragma once
// What the mouse tools do to a document's picture, each as one undo step where it changes pixels.
// Points are picture pixels with rows counted from the top. Each does nothing and returns false
// when the document has no picture or an operation runs on it.
#include <optional>

#include "kit/kit_types.h"

class CPictureDocument;

// The text tool's stamp: the document's text in its font and colour, the box's bottom-left corner
// at the point. Other views are not told; the caller repaints its own.
bool StampText(CPictureDocument& doc, SPoint point);
// The transparency pick: the pixel's palette index (0 without a palette) and colour become the
// picture's transparent index and colour. False, with nothing recorded, outside the picture.
bool SetTransparencyFromPixel(CPictureDocument& doc, SPoint point);
// The change-colour pick: the colour of the pixel as the colour to change; none when the point
// misses the picture (the dialog then offers the remembered one). The picture does not change, so
// no step is recorded.
std::optional<COLORREF> PickColourToChange(CPictureDocument& doc, SPoint point);
// Closes the polygon the select tool drew and makes it the picture's selection; a polygon of one or
// two points removes the selection instead. True when a selection was made.
bool CommitSelectionPolygon(CPictureDocument& doc);
// Gives up the picture's selection and its outline. True when there was one to give up.
bool ClearSelection(CPictureDocument& doc);
