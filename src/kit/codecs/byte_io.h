#pragma once
// What the kit's own codecs (BMP, ICO, TGA, PCX, WBMP) share: little-endian fields, buffered byte
// streams, failure texts and the alpha rule.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kit/codecs/codec_support.h"
#include "kit/kit_file.h"
#include "kit/picture.h"

inline uint16_t GetLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

inline uint32_t GetLe32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// Reads a file through a buffer. Past the end every byte reads as 0 and the reader is marked
// short, so a pixel decoder can never run off its input; each decoder decides what a short
// stream means for it.
class CByteReader {
public:
    explicit CByteReader(CKitFile& file) : m_file(file), m_size(file.Size()), m_base(file.Tell()) {}

    int64_t Size() const { return m_size; }
    int64_t Position() const { return m_base + static_cast<int64_t>(m_next); }
    // True once a read went past the end of the file.
    bool IsShort() const { return m_short; }

    uint8_t Byte() {
        if (m_next == m_end && !Refill()) {
            m_short = true;
            return 0;
        }
        return m_buffer[m_next++];
    }

    void Bytes(uint8_t* out, size_t count) {
        while (count > 0) {
            if (m_next == m_end && !Refill()) {
                std::memset(out, 0, count);
                m_short = true;
                return;
            }
            const size_t n = std::min(count, m_end - m_next);
            std::memcpy(out, m_buffer.data() + m_next, n);
            m_next += n;
            out += n;
            count -= n;
        }
    }

    uint16_t Le16() {
        uint8_t bytes[2];
        Bytes(bytes, sizeof bytes);
        return GetLe16(bytes);
    }

    uint32_t Le32() {
        uint8_t bytes[4];
        Bytes(bytes, sizeof bytes);
        return GetLe32(bytes);
    }

    void Seek(int64_t position) {
        position = std::max<int64_t>(position, 0);
        if (position >= m_base && position <= m_base + static_cast<int64_t>(m_end)) {
            m_next = static_cast<size_t>(position - m_base);
            return;
        }
        m_base = position;
        m_next = m_end = 0;
    }

    void Skip(int64_t count) { Seek(Position() + count); }

private:
    bool Refill() {
        m_base += static_cast<int64_t>(m_end);
        m_next = m_end = 0;
        if (m_base >= m_size || !m_file.Seek(m_base, SEEK_SET)) return false;
        if (m_buffer.empty()) m_buffer.resize(kBlockSize);
        m_end = m_file.Read(m_buffer.data(), m_buffer.size());
        return m_end > 0;
    }

    static constexpr size_t kBlockSize = 1 << 16;
    CKitFile& m_file;
    int64_t m_size;
    int64_t m_base;  // file position of m_buffer[0]
    std::vector<uint8_t> m_buffer;
    size_t m_next = 0;
    size_t m_end = 0;
    bool m_short = false;
};

// Collects output and writes it in blocks; remembers whether any write failed.
class CByteWriter {
public:
    explicit CByteWriter(CKitFile& file) : m_file(file) { m_buffer.reserve(kBlockSize); }

    void Byte(uint8_t value) {
        m_buffer.push_back(value);
        if (m_buffer.size() >= kBlockSize) Flush();
    }

    void Bytes(const uint8_t* data, size_t count) {
        if (m_buffer.size() + count > kBlockSize) Flush();
        if (count >= kBlockSize) m_ok = m_file.WriteAll(data, count) && m_ok;
        else m_buffer.insert(m_buffer.end(), data, data + count);
    }

    void Fill(uint8_t value, size_t count) {
        for (size_t i = 0; i < count; ++i) Byte(value);
    }

    void Le16(uint32_t value) {
        Byte(static_cast<uint8_t>(value));
        Byte(static_cast<uint8_t>(value >> 8));
    }

    void Le32(uint32_t value) {
        Le16(value & 0xFFFF);
        Le16(value >> 16);
    }

    // Writes what is left; false when any write failed.
    bool Finish() {
        Flush();
        return m_ok;
    }

private:
    void Flush() {
        if (m_buffer.empty()) return;
        m_ok = m_file.WriteAll(m_buffer.data(), m_buffer.size()) && m_ok;
        m_buffer.clear();
    }

    static constexpr size_t kBlockSize = 1 << 16;
    CKitFile& m_file;
    std::vector<uint8_t> m_buffer;
    bool m_ok = true;
};

// The error text of a failed write.
constexpr const char* kWriteFailedText = "Cannot write the file (disk full or not writable?)";

// Leaves the reason in the picture; returns false for the codec to pass on.
inline bool Fail(CPicture& picture, const std::string& text) {
    picture.SetLastError(text);
    return false;
}

// Refuses a picture wider or higher than the format can record; what names the format's pictures.
inline bool CheckSides(CPicture& picture, uint32_t largest, const char* what) {
    if (picture.GetWidth() <= largest && picture.GetHeight() <= largest) return true;
    const std::string side = std::to_string(largest);
    return Fail(picture, std::string(what) + " can be at most " + side + " x " + side + " pixels; this picture is " +
                             std::to_string(picture.GetWidth()) + " x " + std::to_string(picture.GetHeight()));
}

// True when the pixels carry alpha: in the alpha plane, or in a palette whose alpha is in use.
inline bool HasAlpha(const CPicture& picture) {
    return picture.AlphaIsValid() || (picture.GetBpp() <= 8 && picture.AlphaPaletteIsEnabled());
}

// Alpha levels of row y of a picture with alpha: the plane's, else the palette alpha of each
// pixel's entry. indices is scratch of the picture's width.
inline void ReadAlphaRow(const CPicture& picture, uint32_t y, uint8_t* alpha, uint8_t* indices) {
    const uint32_t width = picture.GetWidth();
    if (const uint8_t* plane = picture.AlphaGetPointer(0, y)) {
        std::copy_n(plane, width, alpha);
        return;
    }
    UnpackIndices(picture.GetBits(y), picture.GetBpp(), width, indices);
    for (uint32_t x = 0; x < width; ++x) alpha[x] = picture.GetPaletteColor(indices[x]).rgbReserved;
}

// Blue, green, red pixels and their alpha levels as blue, green, red, alpha.
inline void InterleaveAlpha(const uint8_t* bgr, const uint8_t* alpha, uint32_t width, uint8_t* bgra) {
    for (uint32_t x = 0; x < width; ++x, bgr += 3, bgra += 4) {
        bgra[0] = bgr[0];
        bgra[1] = bgr[1];
        bgra[2] = bgr[2];
        bgra[3] = alpha[x];
    }
}

// Blue, green, red pixels as red, green, blue, followed by their alpha levels when alpha is given.
inline void BgrToRgb(const uint8_t* bgr, const uint8_t* alpha, uint32_t width, uint8_t* out) {
    if (!alpha) {
        for (uint32_t x = 0; x < width; ++x, bgr += 3, out += 3) {
            out[0] = bgr[2];
            out[1] = bgr[1];
            out[2] = bgr[0];
        }
        return;
    }
    for (uint32_t x = 0; x < width; ++x, bgr += 3, out += 4) {
        out[0] = bgr[2];
        out[1] = bgr[1];
        out[2] = bgr[0];
        out[3] = alpha[x];
    }
}

// Files with room for alpha often leave it zero everywhere, which would make a picture nobody
// can see: such an alpha plane says nothing and goes.
inline void DropEmptyAlpha(CPicture& picture) {
    const uint8_t* alpha = picture.AlphaGetPointer();
    if (alpha && std::all_of(alpha, alpha + size_t{picture.GetWidth()} * picture.GetHeight(),
                             [](uint8_t level) { return level == 0; }))
        picture.AlphaDelete();
}
