/*
 * Decides whether a picture's bytes can be mixed as they are, and otherwise raises the picture
 * itself, not a copy.
 */
#include "kit/sampling.h"

#include "kit/picture.h"

bool SamplesDirectly(const CPicture& picture) {
    return picture.GetBpp() == 24 || (picture.GetBpp() == 8 && picture.IsGrayScale());
}

uint32_t PrepareSamples(CPicture& picture) {
    if (!picture.IsValid()) {
        picture.SetLastError("No picture");
        return 0;
    }
    if (!SamplesDirectly(picture) && !picture.IncreaseBpp(24)) return 0;
    return picture.GetBpp() / 8;
}
