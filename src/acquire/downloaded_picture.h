#pragma once
// Opens downloaded bytes as documents: one per frame, the further frames after asking.
#include <QByteArray>
#include <QString>

class CDocumentHost;

// The format comes from the extension of the address's path (query and fragment are not part of it);
// without a usable one the kit recognises the bytes. Bytes no decoder takes are reported and open
// nothing. A picture that would take more than memoryPercent of the machine's memory is opened
// only when the user agrees. False when no document was opened.
bool OpenDownloadedPicture(CDocumentHost& host, const QString& address, const QByteArray& data, int memoryPercent);

// The format to decode an address's bytes as; FORMAT_UNKNOWN lets the kit decide.
int DownloadFormatOf(const QString& address);
