#pragma once
// Private to the metafile codec: bounds-checked access to record bytes and the two formats'
// readers behind one interface.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "kit/codecs/byte_io.h"

namespace metafile {

class CMetafileCanvas;
struct SBoxD;

// Little-endian fields of one record. A field that does not lie wholly inside reads as 0, so a
// short record can never make a reader run off its data; arrays are checked with Has().
class CRecordBytes {
public:
    CRecordBytes(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    size_t Size() const { return m_size; }
    bool Has(size_t offset, size_t count) const { return offset <= m_size && count <= m_size - offset; }
    const uint8_t* At(size_t offset) const { return m_data + offset; }

    uint8_t U8(size_t at) const { return Has(at, 1) ? m_data[at] : 0; }
    uint16_t U16(size_t at) const { return Has(at, 2) ? GetLe16(m_data + at) : 0; }
    int16_t S16(size_t at) const { return static_cast<int16_t>(U16(at)); }
    uint32_t U32(size_t at) const { return Has(at, 4) ? GetLe32(m_data + at) : 0; }
    int32_t S32(size_t at) const { return static_cast<int32_t>(U32(at)); }
    float F32(size_t at) const;

    // The bytes from offset on, at most count of them.
    CRecordBytes Slice(size_t offset, size_t count = SIZE_MAX) const;

private:
    const uint8_t* m_data;
    size_t m_size;
};

// One metafile, checked far enough to know its size, ready to be played onto a canvas.
class CMetafileReader {
public:
    virtual ~CMetafileReader() = default;
    // Picture size in pixels at a resolution in dots per inch; false with an error text when
    // the file gives none.
    virtual bool PictureSize(double dpi, double& width, double& height, std::string& error) const = 0;
    // The box of reference-device units that fills the picture.
    virtual SBoxD Frame() const = 0;
    virtual void Play(CMetafileCanvas& canvas) const = 0;
};

// Header checks; nullptr with an error text when the data is not a usable metafile.
std::unique_ptr<CMetafileReader> OpenWmf(const uint8_t* data, size_t size, std::string& error);
std::unique_ptr<CMetafileReader> OpenEmf(const uint8_t* data, size_t size, std::string& error);

bool IsWmf(const uint8_t* head, size_t size);
bool IsEmf(const uint8_t* head, size_t size);

}  // namespace metafile
