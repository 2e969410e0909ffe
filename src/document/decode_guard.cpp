/*
 * Compares what decoding a picture needs with the memory allowed, and asks the user only when
 * there is an excess to report.
 */
#include "document/decode_guard.h"

#include <string>

#include "document/document_host.h"
#include "kit/codecs/decode_memory.h"

bool ConfirmDecodeMemory(CDocumentHost& host, int percent, CKitFile& file, int format) {
    SDecodeNeed need;
    if (!ReadDecodeNeed(file, format, need)) return true;
    const std::string excess = DecodeMemoryExcess(need, percent);
    return excess.empty() ||
           host.AskOkCancel(excess + ".\nOpening it may make the computer slow or stop the program. Open it anyway?");
}
