/*
 * Applies a mouse tool's point to the document's picture. Each function first asks
 * ChangeablePicture for the picture and gives up on null. Tool points count rows from the top
 * while pixel reads and the selection count them from the bottom, so those paths go through
 * RowFromBottom. StampText and SetTransparencyFromPixel take their snapshot after the checks, so a
 * refused click leaves no undo step.
 */
#include "document/mouse_tool_commands.h"

#include <vector>

#include "document/app_state.h"
#include "document/document.h"
#include "document/document_host.h"

namespace {

// Two points enclose no area, so a triangle is the smallest outline accepted.
constexpr size_t kMinPolygonPoints = 3;

// The picture, when a tool may change it.
CPicture* ChangeablePicture(CPictureDocument& doc) {
    return doc.HasPicture() && !doc.IsBusy() ? doc.GetPicture() : nullptr;
}

bool Contains(const CPicture& picture, SPoint point) {
    return point.x >= 0 && point.y >= 0 && point.x < long(picture.GetWidth()) && point.y < long(picture.GetHeight());
}

// With 100 rows, row 0 becomes 99 and row 99 becomes 0. Applying it twice gives the first row
// back.
long RowFromBottom(const CPicture& picture, long rowFromTop) { return long(picture.GetHeight()) - 1 - rowFromTop; }

}  // namespace

bool StampText(CPictureDocument& doc, SPoint point) {
    CPicture* picture = ChangeablePicture(doc);
    if (!picture) return false;
    doc.SaveSnapshot();
    const CTextStamp& stamp = doc.TextStamp();
    return picture->DrawText(point.x, point.y, stamp.text, stamp.colour, stamp.font.face, stamp.font.height,
                             stamp.font.weight, stamp.font.italic, stamp.font.underline);
}

bool SetTransparencyFromPixel(CPictureDocument& doc, SPoint point) {
    CPicture* picture = ChangeablePicture(doc);
    if (!picture || !Contains(*picture, point)) return false;
    doc.SaveSnapshot();
    const long row = RowFromBottom(*picture, point.y);
    picture->SetTransIndex(picture->GetPalette() ? picture->GetPixelIndex(point.x, row) : 0);
    picture->SetTransColor(picture->GetPixelColor(point.x, row, true));
    doc.UpdateAllViews(HINT_REPAINT);
    return true;
}

std::optional<COLORREF> PickColourToChange(CPictureDocument& doc, SPoint point) {
    CPicture* picture = ChangeablePicture(doc);
    if (!picture || !Contains(*picture, point)) return std::nullopt;
    const RGBQUAD pixel = picture->GetPixelColor(point.x, RowFromBottom(*picture, point.y), false);
    return RGBQUADtoRGB(pixel);
}

bool CommitSelectionPolygon(CPictureDocument& doc) {
    CPicture* picture = ChangeablePicture(doc);
    if (!picture) return false;
    std::vector<SPoint>& points = doc.SelectionPoints();
    if (points.size() < kMinPolygonPoints) {
        picture->SelectionDelete();
        return false;
    }
    // Repeating the first point closes the outline: three drawn points are passed on as four.
    points.push_back(points.front());
    std::vector<SPoint> rows(points);
    // Only the copy is flipped, because the document's own points stay counted from the top.
    for (SPoint& p : rows) p.y = RowFromBottom(*picture, p.y);
    picture->SelectionClear();
    return picture->SelectionAddPolygon(rows.data(), long(rows.size()));
}

bool ClearSelection(CPictureDocument& doc) {
    CPicture* picture = ChangeablePicture(doc);
    // A drawn outline may exist without a valid selection, so either one is enough to go on.
    if (!picture || (!picture->SelectionIsValid() && doc.SelectionPoints().empty())) return false;
    picture->SelectionDelete();
    doc.SelectionPoints().clear();
    return true;
}
