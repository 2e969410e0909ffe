#include "kit/codecs/codec_support.h"

#include <algorithm>

#include "kit/parallel.h"
#include "kit/picture.h"

bool ReportRows(CPicture& picture, uint64_t done, uint64_t total) {
    constexpr uint64_t kFull = 100;
    if (total > 0) picture.SetProgress(static_cast<long>(std::min(done, total) * kFull / total));
    return !IsCancelled(picture);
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
    default: return true;
    }
}
