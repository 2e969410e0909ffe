#pragma once
// The clipboard as a source of pictures: image data, or the address of a picture file that a file
// manager put there when the user copied the file.
#include <memory>
#include <string>

#include "kit/picture.h"

class QMimeData;

// True when the data holds an image or a local file whose extension names a readable format.
bool ClipboardHasPicture(const QMimeData* data);
// The data's picture; nullptr with the reason in error when there is none or the file cannot be read.
std::unique_ptr<CPicture> PictureFromClipboard(const QMimeData* data, std::string& error);
