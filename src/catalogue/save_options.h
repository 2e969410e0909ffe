#pragma once
// The ranges of the save options that the file dialogs and the command line share.

struct SRange {
    int minimum;
    int maximum;
};

// JPEG quality.
inline constexpr SRange kJpegQualityRange{1, 100};
// The size limit of a size-limited JPEG save in kilobytes; the dialog's 0 means no limit.
inline constexpr SRange kSaveKbRange{0, 2000};
// The spin arrows of the thumbnail dialog's width and height.
inline constexpr SRange kThumbnailSideSteps{1, 100};
// The Options dialog: a picture's own JPEG quality (a byte; the encoder takes at most 100) and its
// resolutions in dots per inch.
inline constexpr SRange kPictureJpegQualityRange{1, 255};
inline constexpr SRange kResolutionRange{0, 10000};
