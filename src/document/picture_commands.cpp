/*
 * Runs each picture change between an undo snapshot and a refresh of the views. BeginChange either
 * refuses with null, recording nothing, or takes the snapshot and hands over the picture. Crop and
 * Repair can fail and then go through GiveUpChange, which takes the snapshot back; ApplyPalette
 * takes and withdraws its own and reports through its result.
 */
#include "document/picture_commands.h"

#include "catalogue/picture_operations.h"
#include "document/document.h"
#include "document/document_host.h"

namespace {

constexpr uint8_t kOpaque = 255;
constexpr float kHuePaletteCorrection = 1.0f;

// The picture, when the command may change it, after recording the undo step.
CPicture* BeginChange(CPictureDocument& doc) {
    if (!doc.HasPicture() || doc.IsBusy()) return nullptr;
    doc.SaveSnapshot();
    return doc.GetPicture();
}

// The change failed: the user hears why, and the picture and history are as before.
void GiveUpChange(CPictureDocument& doc) {
    // The text is copied before the withdrawal, which puts the earlier picture back.
    const std::string error = doc.GetPicture()->GetLastError();
    doc.WithdrawSnapshot();
    doc.Host().ShowMessage(error);
    doc.UpdateAllViews(HINT_REFIT);
}

}  // namespace

void SetOpacity(CPictureDocument& doc, std::optional<uint8_t> level) {
    if (!doc.HasPicture() || doc.IsBusy()) return;
    // BeginChange repeats the test just passed, so its result is not null here. Without a level no
    // snapshot is taken, and cancelling adds no undo step.
    if (level) SetOpacityLevel(*BeginChange(doc), *level);
    doc.UpdateAllViews(HINT_REPAINT);
}

void RemoveAlpha(CPictureDocument& doc) {
    if (CPicture* picture = BeginChange(doc)) {
        picture->AlphaDelete();
        // The overall opacity is kept apart from the channel, so it is set back to full as well.
        picture->AlphaSetMax(kOpaque);
        doc.UpdateAllViews(HINT_REPAINT);
    }
}

void InvertAlpha(CPictureDocument& doc) {
    if (CPicture* picture = BeginChange(doc)) {
        picture->AlphaInvert();
        doc.UpdateAllViews(HINT_REPAINT);
    }
}

void ToggleAlphaPalette(CPictureDocument& doc) {
    if (CPicture* picture = BeginChange(doc)) {
        picture->AlphaPaletteEnable(!picture->AlphaPaletteIsEnabled());
        doc.UpdateAllViews(HINT_REPAINT);
    }
}

void StripAlpha(CPictureDocument& doc) {
    if (CPicture* picture = BeginChange(doc)) {
        picture->SetBkColor(RGBQUAD{255, 255, 255, 0});
        picture->AlphaStrip();
        doc.UpdateAllViews(HINT_REFIT);
    }
}

void AlphaFromLightness(CPictureDocument& doc) {
    if (CPicture* picture = BeginChange(doc)) {
        // The work is done on a copy, so the picture keeps its colours. Negating first turns
        // black, 0, into 255, which is opaque, and white into 0.
        CPicture grey(*picture, true, true, true);
        grey.IncreaseBpp(8);
        grey.Negative();
        grey.GrayScale();
        picture->AlphaSet(grey);
        doc.UpdateAllViews(HINT_REPAINT);
    }
}

void CropToSelection(CPictureDocument& doc) {
    if (CPicture* picture = BeginChange(doc)) {
        // The box counts rows from the bottom, Crop from the top.
        const SRect box = picture->SelectionGetBox();
        const long top = static_cast<long>(picture->GetHeight()) - 1;
        // With 100 rows, top is 99: a box from bottom 20 to top 79 is cropped from row 20 to row
        // 79.
        if (!picture->Crop(box.left, top - box.top, box.right, top - box.bottom)) return GiveUpChange(doc);
        // The selection was the crop's box: nothing of it is left to select. Undo brings it back.
        picture->SelectionDelete();
        doc.SelectionPoints().clear();
        doc.UpdateAllViews(HINT_REFIT);
    }
}

void PseudoColours(CPictureDocument& doc) {
    if (CPicture* picture = BeginChange(doc)) {
        MakePseudoColours(*picture);
        doc.UpdateAllViews(HINT_REFIT);
    }
}

void RemoveTransparency(CPictureDocument& doc) {
    if (CPicture* picture = BeginChange(doc)) {
        picture->SetTransIndex(-1);
        doc.UpdateAllViews(HINT_REPAINT);
    }
}

void RepairPicture(CPictureDocument& doc, float radius, long iterations, long colourSpace) {
    if (CPicture* picture = BeginChange(doc)) {
        doc.Host().SetWaitCursor(true);
        doc.MeasureTime(0);
        const bool repaired = picture->Repair(radius, iterations, colourSpace);
        // The clock stops before a failure is reported, so showing the message does not count as
        // repair time.
        doc.MeasureTime(1);
        if (!repaired) GiveUpChange(doc);
        doc.UpdateAllViews(HINT_REPAINT);
        doc.UpdateStatusPanes();
        doc.Host().SetWaitCursor(false);
    }
}

bool ApplyPalette(CPictureDocument& doc, std::span<const RGBQUAD> palette, PaletteLoadMode mode) {
    CPicture* picture = doc.GetPicture();
    if (!picture) return false;
    doc.SaveSnapshot();
    const bool applied = ApplyPaletteToPicture(*picture, palette, mode);
    // The snapshot had to come before the attempt, so a palette that was not applied must give it
    // back or undo would gain an empty step.
    if (!applied) doc.WithdrawSnapshot();
    doc.UpdateAllViews(HINT_REFIT);
    return applied;
}
