#pragma once
// What every way of bringing a picture in shares: Qt's images turned into kit pictures, and the new
// document that receives a picture under a numbered title.
#include <QImage>
#include <memory>

#include "kit/picture.h"

class CAppState;
class CDocumentHost;

// A 24-bit picture, with an alpha plane when some pixel is not opaque; nullptr for a null image.
std::unique_ptr<CPicture> ImageToPicture(const QImage& image);

// A new document holding the picture, titled by the format ("Clipboard Image %d") with the shared
// counter's current number, which then moves on. False when no document could be made.
bool OpenAcquiredPicture(CAppState& app, CDocumentHost& host, std::unique_ptr<CPicture> picture,
                         const char* titleFormat);
