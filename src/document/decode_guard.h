#pragma once
// Asking before a picture too large for the machine's memory is decoded.
#include "kit/kit_file.h"

class CDocumentHost;

// True when the picture in file may be decoded: it fits within percent of the physical memory, its
// size is unknown before decoding, or the user agreed when asked.
bool ConfirmDecodeMemory(CDocumentHost& host, int percent, CKitFile& file, int format);
