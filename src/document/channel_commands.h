#pragma once
// Commands that make new documents from a picture's channels: the colour-space splits, Combine,
// the Fourier transform and the alpha split. The source pictures do not change.
#include <array>

class CPictureDocument;

// Split to RGB, YUV, HSL, YIQ, XYZ or CMYK, or the alpha channel's Split (by command id): one new
// grey document per channel.
void SplitChannels(CPictureDocument& doc, int command);

enum CombineChannel : int { CHANNEL_GRAY = 0, CHANNEL_RED = 1, CHANNEL_GREEN = 2, CHANNEL_BLUE = 3 };

struct SCombineSource {
    CPictureDocument* doc = nullptr;
    int channel = CHANNEL_GRAY;
};

struct SCombineChoice {
    std::array<SCombineSource, 3> colour;
    // doc null: no alpha channel.
    SCombineSource alpha;
    long colour_space = 0;  // KitColourSpace
};

// Builds a picture from channels of up to four documents into a new document "NewImage<n>".
// current is the document the command came from. False, with a message, when a source has no picture or is busy, or the
// channels do not fit.
bool CombineChannels(CPictureDocument& current, const SCombineChoice& choice);

struct SFftChoice {
    CPictureDocument* real = nullptr;
    CPictureDocument* imaginary = nullptr;
    long direction = 1;  // -1 inverse
    bool force = true;
    bool magnitude = false;
};

// Fourier transform of the chosen pictures into two new documents. False when neither source is
// chosen (the dialog stays open) or the transform cannot be made (with a message).
bool FourierTransform(CPictureDocument& current, const SFftChoice& choice);
