#pragma once
// Every frame of a multi-frame file, read in order in one pass: an animation's frames are composed
// each from the one before, a multi-page file's pages are found each from the one before.
#include <cstdint>
#include <memory>
#include <string>

#include "kit/kit_file.h"

class CCodec;
class CFrameDecoder;
class CPicture;

// Bytes someone else holds, read in place (a downloaded file is not copied for each reading).
class CBytesView final : public CKitFile {
public:
    CBytesView(const uint8_t* data, size_t size) : m_data(data), m_size(static_cast<int64_t>(size)) {}
    size_t Read(void* buffer, size_t size) override;
    size_t Write(const void*, size_t) override { return 0; }
    bool Seek(int64_t offset, int origin) override;
    int64_t Tell() const override { return m_position; }
    int64_t Size() const override { return m_size; }

private:
    const uint8_t* m_data;
    int64_t m_size;
    int64_t m_position = 0;
};

class CFrameReader {
public:
    CFrameReader();
    ~CFrameReader();
    CFrameReader(const CFrameReader&) = delete;
    CFrameReader& operator=(const CFrameReader&) = delete;

    // Reads the file at path, or size bytes at data (not copied: they must outlive the reader), in
    // the format of a picture already decoded from it. False with error when it cannot be opened.
    bool Open(const std::string& path, int format, std::string& error);
    bool Open(const uint8_t* data, size_t size, int format, std::string& error);

    // Decodes frame into picture, as CPicture::Load with that frame would; frames are asked for
    // in rising order. False with the picture's last error when it cannot.
    bool Read(long frame, CPicture& picture);

private:
    bool Start(int format, std::string& error);

    std::unique_ptr<CKitFile> m_file;
    const CCodec* m_codec = nullptr;
    std::unique_ptr<CFrameDecoder> m_decoder;
};
