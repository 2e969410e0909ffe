/*
 * Sets up result pictures of the source's size, moving the failure text from the result to the
 * source; the grey variant builds on the plain one, adding palette and resolution.
 */
#include "kit/op_support.h"

#include "kit/picture.h"

bool StartResult(const CPicture& source, uint32_t bpp, CPicture& result) {
    if (!source.IsValid()) {
        source.SetLastError("There is no picture");
        return false;
    }
    if (!result.Create(source.GetWidth(), source.GetHeight(), bpp)) {
        source.SetLastError(result.GetLastError());
        return false;
    }
    return true;
}

bool StartGreyResult(const CPicture& source, CPicture& result) {
    if (!StartResult(source, 8, result)) return false;
    result.SetGrayPalette();
    result.SetXDPI(source.GetXDPI());
    result.SetYDPI(source.GetYDPI());
    return true;
}
