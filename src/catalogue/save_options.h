#pragma once
// The ranges of the save options that the file dialogs and the command line share, and of the
// settings that no tool parameter ranges.

struct SRange {
    int minimum;
    int maximum;
};

// JPEG quality.
inline constexpr SRange kJpegQualityRange{1, 100};
// The size limit of a size-limited JPEG save in kilobytes (the limit in bytes must fit 31 bits).
inline constexpr SRange kSaveKbRange{1, 2'000'000};
// The Options dialog's resolutions in dots per inch.
inline constexpr SRange kResolutionRange{0, 10000};
// The share of the machine's memory, in percent, that a picture may take before opening it is asked
// about (editor) or refused (command line).
inline constexpr SRange kDecodeMemoryPercentRange{1, 100};
