/*
 * Passes a codec's progress and cancel request through the picture, turns decoded pictures
 * upright, and loads whole files into memory under a size limit.
 */
#include "kit/codecs/codec_support.h"

#include <algorithm>
#include <cstdio>

#include "kit/parallel.h"
#include "kit/picture.h"

bool ReportRows(CPicture& picture, uint64_t done, uint64_t total) {
    constexpr uint64_t kFull = 100;
    // Clamping done keeps the value at 100 at most; 150 of 600 rows gives 25. With a total of 0
    // the progress stays as it was.
    if (total > 0) picture.SetProgress(static_cast<long>(std::min(done, total) * kFull / total));
    return !picture.IsCancelRequested();
}

bool ApplyOrientation(CPicture& picture, int orientation) {
    switch (orientation) {
    case 2: return picture.Mirror();
    case 3: return picture.Mirror() && picture.Flip();
    case 4: return picture.Flip();
    case 5: return picture.RotateRight() && picture.Mirror();
    case 6: return picture.RotateRight();
    case 7: return picture.RotateRight() && picture.Flip();
    case 8: return picture.RotateLeft();
    // 1 is already upright, and values outside 1-8 are treated the same way.
    default: return true;
    }
}

bool ReadWholeFile(CKitFile& file, std::vector<uint8_t>& bytes, std::string& error) {
    // No picture file worth reading is larger than its largest picture stored raw.
    const uint64_t largest = MaxPixels() * 4 + (uint64_t{1} << 20);
    const int64_t size = file.Size();
    if (size <= 0 || static_cast<uint64_t>(size) > largest || !file.Seek(0, SEEK_SET)) {
        error = size <= 0 ? "The file is empty" : "The file is too large";
        return false;
    }
    // This can throw std::bad_alloc, which becomes an error text when the caller runs inside
    // RunCodecStep.
    bytes.resize(static_cast<size_t>(size));
    if (!file.ReadExact(bytes.data(), bytes.size())) {
        error = "Cannot read the file";
        return false;
    }
    return true;
}
