/*
 * Checks each fetched frame: the source's own error text survives only when it returned no
 * picture.
 */
#include "kit/frame_source.h"

#include "kit/picture.h"

CPicture* NextFrameToWrite(CFrameSource& source, long index, std::string& error) {
    CPicture* picture = source.Frame(index, error);
    if (picture && picture->IsValid()) return picture;
    if (picture || error.empty()) error = "There is no picture to write";
    return nullptr;
}
