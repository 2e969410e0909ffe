#pragma once
// Commands that change a document's picture on the user-interface thread, each as one undo step:
// the alpha channel commands, Crop, Pseudo Colors, Remove Transparency and Repair. Each does nothing
// when the document has no picture or an operation runs on it.
#include <cstdint>
#include <optional>
#include <span>

#include "kit/palette_file.h"

class CPictureDocument;
class CPicture;

// Opacity...: with a level (the dialog's OK) the picture gets an opaque alpha channel if it has none
// and that opacity level; the views repaint after OK and Cancel alike.
void SetOpacity(CPictureDocument& doc, std::optional<uint8_t> level);
void RemoveAlpha(CPictureDocument& doc);
void InvertAlpha(CPictureDocument& doc);
void ToggleAlphaPalette(CPictureDocument& doc);
// Blends the alpha into the pixels against white and drops it.
void StripAlpha(CPictureDocument& doc);
// Alpha from the picture's darkness: dark pixels opaque, light ones transparent.
void AlphaFromLightness(CPictureDocument& doc);
// Cuts the picture to its selection's box.
void CropToSelection(CPictureDocument& doc);
// A grey picture shown with a hue palette.
void PseudoColours(CPictureDocument& doc);
void RemoveTransparency(CPictureDocument& doc);
// Applies a palette to the document's picture in the given mode as one undo step; the views refit.
bool ApplyPalette(CPictureDocument& doc, std::span<const RGBQUAD> palette, PaletteLoadMode mode);

// colourSpace: KitColourSpace.
void RepairPicture(CPictureDocument& doc, float radius, long iterations, long colourSpace);
