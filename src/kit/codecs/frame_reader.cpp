/*
 * Presents a disk file or a caller's bytes as one CKitFile and hands out its frames through a
 * decoder kept from one Read to the next. Both Open forms end in Start, which finds the codec and
 * makes that decoder, so Read fails until an Open has succeeded.
 */
#include "kit/codecs/frame_reader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "kit/codecs/codec.h"
#include "kit/picture.h"

size_t CBytesView::Read(void* buffer, size_t size) {
    // A position past the end makes the difference negative, which the clamp turns into 0 bytes.
    // With 10 bytes held, position 8 and size 4, 2 bytes are copied.
    const auto count = static_cast<size_t>(std::clamp<int64_t>(m_size - m_position, 0, static_cast<int64_t>(size)));
    if (count > 0) std::memcpy(buffer, m_data + m_position, count);
    m_position += static_cast<int64_t>(count);
    return count;
}

bool CBytesView::Seek(int64_t offset, int origin) {
    const int64_t base = origin == SEEK_SET ? 0 : origin == SEEK_CUR ? m_position : m_size;
    // A target before the start is refused and the position kept; one past the end is accepted,
    // and Read then returns 0.
    if (base + offset < 0) return false;
    m_position = base + offset;
    return true;
}

CFrameReader::CFrameReader() = default;
// Defined here because the unique_ptr needs the complete CFrameDecoder to delete it. Members are
// destroyed in reverse order, so the decoder goes before the file it reads.
CFrameReader::~CFrameReader() = default;

bool CFrameReader::Open(const std::string& path, int format, std::string& error) {
    auto file = std::make_unique<CDiskFile>();
    if (!OpenForReading(path, *file, error)) return false;
    m_file = std::move(file);
    return Start(format, error);
}

bool CFrameReader::Open(const uint8_t* data, size_t size, int format, std::string& error) {
    m_file = std::make_unique<CBytesView>(data, size);
    return Start(format, error);
}

bool CFrameReader::Start(int format, std::string& error) {
    m_codec = FindCodec(format);
    if (!m_codec) {
        error = "Unknown picture format";
        return false;
    }
    m_decoder = m_codec->DecodeInOrder(*m_file);
    return true;
}

bool CFrameReader::Read(long frame, CPicture& picture) {
    picture.Destroy();
    picture.SetFrame(frame);
    // Cleared so that a text present after a failed Decode comes from this frame.
    picture.SetLastError("");
    if (!m_decoder) {
        picture.SetLastError("The file is not open");
        return false;
    }
    if (!m_decoder->Decode(picture)) {
        if (picture.GetLastError()[0] == '\0')
            picture.SetLastError(std::string("Invalid ") + m_codec->Name() + " file");
        return false;
    }
    if (!picture.IsValid()) {
        picture.SetLastError(std::string("Empty ") + m_codec->Name() + " picture");
        return false;
    }
    picture.SetType(m_codec->Format());
    return true;
}
