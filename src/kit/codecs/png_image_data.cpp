#include "kit/codecs/png_image_data.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include <zlib.h>

#include "kit/codecs/codec_support.h"
#include "kit/codecs/ordered_bands.h"
#include "kit/kit_file.h"

namespace {

// Filtered bytes compressed as one block: large enough that the blocks' seams cost well under
// a thousandth of the file, small enough that both cores are busy on a picture of a few megapixels.
constexpr size_t kBlockBytes = size_t{1} << 20;
// What libpng puts in one IDAT chunk, and its zlib settings for image data.
constexpr size_t kChunkBytes = 8192;
constexpr int kLevel = 6;
constexpr int kMemoryLevel = 8;
constexpr int kMaxWindowBits = 15;
// libpng shrinks the window of image data up to this size to what the data needs.
constexpr uint64_t kSmallData = 16384;
constexpr size_t kWindowBytes = size_t{1} << kMaxWindowBits;
constexpr size_t kFirstOutputBytes = 64 * 1024;

enum KFilter : uint8_t { kNone, kSub, kUp, kAverage, kPaeth, kFilterCount };

uint64_t DataSize(const SPngImageLayout& layout) { return uint64_t{layout.height} * (layout.rowBytes + 1); }

// libpng's window for image data: 32 KB, or for small data the smallest power of two that holds
// it with zlib's look-ahead.
int WindowBits(const SPngImageLayout& layout) {
    const uint64_t size = DataSize(layout);
    int bits = kMaxWindowBits;
    if (size <= kSmallData) {
        for (uint64_t half = uint64_t{1} << (bits - 1); size + 262 <= half; half >>= 1) --bits;
    }
    return std::max(bits, 9);  // zlib does not write a window of 256 bytes
}

int Strategy(const SPngImageLayout& layout) { return layout.filtered ? Z_FILTERED : Z_DEFAULT_STRATEGY; }

// The two bytes that open the zlib stream: zlib's, with the window they announce shrunk as libpng
// shrinks it for small data (down to what the data alone needs).
std::array<uint8_t, 2> ZlibHeader(int windowBits, int strategy, uint64_t dataSize) {
    const uint32_t levelFlags = strategy >= Z_HUFFMAN_ONLY ? 0 : kLevel < 6 ? 1 : kLevel == 6 ? 2 : 3;
    uint32_t windowCode = static_cast<uint32_t>(windowBits - 8);
    if (dataSize <= kSmallData)
        while (windowCode > 0 && dataSize <= uint64_t{1} << (windowCode + 7)) --windowCode;
    uint32_t header = (Z_DEFLATED | windowCode << 4) << 8 | levelFlags << 6;
    header += 31 - header % 31;
    return {static_cast<uint8_t>(header >> 8), static_cast<uint8_t>(header)};
}

void PutBigEndian(uint32_t value, uint8_t* out) {
    out[0] = static_cast<uint8_t>(value >> 24);
    out[1] = static_cast<uint8_t>(value >> 16);
    out[2] = static_cast<uint8_t>(value >> 8);
    out[3] = static_cast<uint8_t>(value);
}

// The byte each filter predicts from the one to the left (a), above (b) and above left (c).
struct SSub {
    static int Predict(int a, int, int) { return a; }
};
struct SUp {
    static int Predict(int, int b, int) { return b; }
};
struct SAverage {
    static int Predict(int a, int b, int) { return (a + b) >> 1; }
};
struct SPaeth {
    static int Predict(int a, int b, int c) {
        const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
        return ((pa <= pb) & (pa <= pc)) ? a : pb <= pc ? b : c;
    }
};

// What libpng minimises: the filtered bytes taken as signed, summed in magnitude.
inline uint32_t Cost(uint8_t v) { return v < 128 ? v : 256u - v; }

// Bytes measured between checks whether a filter has already lost.
constexpr size_t kCostChunk = 256;

// Filters a row with one filter into out and returns its cost, or as soon as that passes least
// (out then unfinished) some larger value.
template <class SFilter>
size_t FilterRow(const uint8_t* row, const uint8_t* above, size_t size, size_t step, uint8_t* out, size_t least) {
    size_t sum = 0, i = 0;
    for (; i < std::min(step, size); ++i) {
        out[i] = static_cast<uint8_t>(row[i] - SFilter::Predict(0, above[i], 0));
        sum += Cost(out[i]);
    }
    while (i < size) {
        const size_t end = std::min(size, i + kCostChunk);
        uint32_t chunk = 0;
        for (; i < end; ++i) {
            out[i] = static_cast<uint8_t>(row[i] - SFilter::Predict(row[i - step], above[i], above[i - step]));
            chunk += Cost(out[i]);
        }
        sum += chunk;
        if (sum > least) break;
    }
    return sum;
}

// Chooses each row's filter as libpng does: the one of least cost, the earlier filter on a tie.
class CRowFilter {
public:
    explicit CRowFilter(const SPngImageLayout& layout)
        : m_rowBytes(layout.rowBytes),
          m_step(std::max(layout.pixelBytes, 1u)),
          m_adaptive(layout.filtered),
          m_try(layout.rowBytes + 1),
          m_best(layout.rowBytes + 1) {
        m_allowed.fill(layout.filtered);
        // As libpng: no filter that needs a row above in a one-row picture, or a pixel to the left
        // in a one-pixel-wide one.
        if (layout.height == 1) m_allowed[kUp] = m_allowed[kAverage] = m_allowed[kPaeth] = false;
        if (layout.width == 1) m_allowed[kSub] = m_allowed[kAverage] = m_allowed[kPaeth] = false;
    }

    // The filter's byte and the filtered row into out; above is the row above (zeros for the first).
    void Filter(const uint8_t* row, const uint8_t* above, uint8_t* out) {
        out[0] = kNone;
        std::memcpy(out + 1, row, m_rowBytes);
        if (!m_adaptive) return;
        size_t least = 0;
        for (size_t i = 0; i < m_rowBytes; ++i) least += Cost(row[i]);
        bool better = false;
        for (uint8_t filter = kSub; filter < kFilterCount; ++filter) {
            if (!m_allowed[filter]) continue;
            const size_t cost = Apply(filter, row, above, m_try.data() + 1, least);
            if (cost < least) {
                least = cost;
                m_try[0] = filter;
                std::swap(m_try, m_best);
                better = true;
            }
        }
        if (better) std::memcpy(out, m_best.data(), m_rowBytes + 1);
    }

private:
    size_t Apply(uint8_t filter, const uint8_t* row, const uint8_t* above, uint8_t* out, size_t least) const {
        switch (filter) {
        case kSub: return FilterRow<SSub>(row, above, m_rowBytes, m_step, out, least);
        case kUp: return FilterRow<SUp>(row, above, m_rowBytes, m_step, out, least);
        case kAverage: return FilterRow<SAverage>(row, above, m_rowBytes, m_step, out, least);
        default: return FilterRow<SPaeth>(row, above, m_rowBytes, m_step, out, least);
        }
    }

    const size_t m_rowBytes;
    const size_t m_step;
    const bool m_adaptive;
    std::array<bool, kFilterCount> m_allowed{};
    std::vector<uint8_t> m_try;
    std::vector<uint8_t> m_best;
};

// Feeds data to the stream, growing out (of which used bytes are taken) as it fills.
bool Deflate(z_stream& stream, const uint8_t* data, size_t size, int flush, std::vector<uint8_t>& out, size_t& used) {
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = static_cast<uInt>(size);
    for (;;) {
        if (used == out.size()) out.resize(std::max(out.size() * 2, kFirstOutputBytes));
        stream.next_out = out.data() + used;
        stream.avail_out = static_cast<uInt>(std::min<size_t>(out.size() - used, UINT32_MAX));
        const int result = deflate(&stream, flush);
        used = static_cast<size_t>(stream.next_out - out.data());
        if (result == Z_STREAM_ERROR) return false;
        if (flush == Z_FINISH ? result == Z_STREAM_END
                              : stream.avail_in == 0 && (flush == Z_NO_FLUSH || stream.avail_out > 0))
            return true;
    }
}

class CImageDataWriter {
public:
    CImageDataWriter(CKitFile& file, const SPngImageLayout& layout, const PngRowReader& readRow)
        : m_file(file),
          m_layout(layout),
          m_readRow(readRow),
          m_windowBits(WindowBits(layout)),
          m_strategy(Strategy(layout)),
          m_blockRows(static_cast<uint32_t>(std::clamp<size_t>(kBlockBytes / (layout.rowBytes + 1), 1, UINT32_MAX))),
          m_blocks(layout.height / m_blockRows + (layout.height % m_blockRows != 0)),
          m_checksums(m_blocks) {}

    bool Write(CPicture& picture, std::string& error) {
        const BandEncoder encode = [&](uint32_t block, uint32_t, SEncodedBand& band, std::string& reason) {
            return EncodeBlock(block, band, reason);
        };
        const BandWriter write = [&](uint32_t block, uint32_t, const SEncodedBand& band, std::string&) {
            return WriteBlock(block, band);
        };
        return EncodeBandsInOrder(m_blocks, 1, encode, write, picture, error);
    }

private:
    uint32_t FirstRow(uint32_t block) const { return block * m_blockRows; }
    uint32_t EndRow(uint32_t block) const { return std::min(m_layout.height, FirstRow(block) + m_blockRows); }

    // Runs on any thread.
    bool EncodeBlock(uint32_t block, SEncodedBand& band, std::string& error) {
        z_stream stream{};
        if (deflateInit2(&stream, kLevel, Z_DEFLATED, -m_windowBits, kMemoryLevel, m_strategy) != Z_OK) {
            error = kOutOfMemory;
            return false;
        }
        const bool ok = CompressBlock(block, stream, band);
        deflateEnd(&stream);
        if (!ok) error = "the data cannot be compressed";
        return ok;
    }

    bool CompressBlock(uint32_t block, z_stream& stream, SEncodedBand& band) {
        const size_t rowBytes = m_layout.rowBytes, filteredBytes = rowBytes + 1;
        const uint32_t first = FirstRow(block), end = EndRow(block);
        CRowFilter filter(m_layout);
        std::vector<uint8_t> above(rowBytes), row(rowBytes), filtered(filteredBytes), scratch;
        // The filtered rows before the block, as far back as the window reaches, prime the stream.
        const auto primingRows =
            static_cast<uint32_t>(std::min<uint64_t>(first, (kWindowBytes + filteredBytes - 1) / filteredBytes));
        if (primingRows > 0) {
            const uint32_t from = first - primingRows;
            if (from > 0) m_readRow(from - 1, above.data(), scratch);
            std::vector<uint8_t> priming(filteredBytes * primingRows);
            for (uint32_t y = from; y < first; ++y) {
                m_readRow(y, row.data(), scratch);
                filter.Filter(row.data(), above.data(), &priming[filteredBytes * (y - from)]);
                std::swap(row, above);
            }
            const size_t size = std::min(priming.size(), kWindowBytes);
            if (deflateSetDictionary(&stream, priming.data() + priming.size() - size, static_cast<uInt>(size)) != Z_OK)
                return false;
        }
        band.bytes.resize(std::max(band.bytes.capacity(), kFirstOutputBytes));
        size_t used = 0;
        uLong checksum = adler32(0, nullptr, 0);
        for (uint32_t y = first; y < end; ++y) {
            m_readRow(y, row.data(), scratch);
            filter.Filter(row.data(), above.data(), filtered.data());
            checksum = adler32_z(checksum, filtered.data(), filteredBytes);
            // Every block but the last ends on a byte boundary for the next to follow.
            const int flush = y + 1 < end ? Z_NO_FLUSH : end < m_layout.height ? Z_FULL_FLUSH : Z_FINISH;
            if (!Deflate(stream, filtered.data(), filteredBytes, flush, band.bytes, used)) return false;
            std::swap(row, above);
        }
        band.bytes.resize(used);
        band.pieces.assign(1, SEncodedBand::SPiece{0, used});
        m_checksums[block] = checksum;
        return true;
    }

    // Runs on one thread at a time, block after block.
    bool WriteBlock(uint32_t block, const SEncodedBand& band) {
        if (block == 0) {
            const std::array<uint8_t, 2> header = ZlibHeader(m_windowBits, m_strategy, DataSize(m_layout));
            if (!Append(header.data(), header.size())) return false;
            m_checksum = m_checksums[0];
        } else {
            const uint64_t size = uint64_t{EndRow(block) - FirstRow(block)} * (m_layout.rowBytes + 1);
            m_checksum = adler32_combine64(m_checksum, m_checksums[block], static_cast<z_off64_t>(size));
        }
        if (!Append(band.bytes.data(), band.bytes.size())) return false;
        if (block + 1 < m_blocks) return true;
        uint8_t trailer[4];
        PutBigEndian(static_cast<uint32_t>(m_checksum), trailer);
        return Append(trailer, sizeof trailer) && (m_pending.empty() || WriteChunk(m_pending.data(), m_pending.size()));
    }

    // Cuts the stream into chunks of libpng's size.
    bool Append(const uint8_t* data, size_t size) {
        while (size > 0) {
            if (m_pending.empty() && size >= kChunkBytes) {
                if (!WriteChunk(data, kChunkBytes)) return false;
                data += kChunkBytes;
                size -= kChunkBytes;
                continue;
            }
            const size_t taken = std::min(size, kChunkBytes - m_pending.size());
            m_pending.insert(m_pending.end(), data, data + taken);
            data += taken;
            size -= taken;
            if (m_pending.size() == kChunkBytes) {
                if (!WriteChunk(m_pending.data(), m_pending.size())) return false;
                m_pending.clear();
            }
        }
        return true;
    }

    bool WriteChunk(const uint8_t* data, size_t size) {
        static constexpr uint8_t kType[4] = {'I', 'D', 'A', 'T'};
        uint8_t head[8];
        PutBigEndian(static_cast<uint32_t>(size), head);
        std::memcpy(head + 4, kType, sizeof kType);
        uint8_t crc[4];
        PutBigEndian(static_cast<uint32_t>(crc32_z(crc32_z(crc32(0, nullptr, 0), kType, sizeof kType), data, size)),
                     crc);
        return m_file.WriteAll(head, sizeof head) && m_file.WriteAll(data, size) && m_file.WriteAll(crc, sizeof crc);
    }

    CKitFile& m_file;
    const SPngImageLayout& m_layout;
    const PngRowReader& m_readRow;
    const int m_windowBits;
    const int m_strategy;
    const uint32_t m_blockRows;
    const uint32_t m_blocks;
    std::vector<uLong> m_checksums;  // of each block's filtered rows, set by its encoder
    uLong m_checksum = 0;            // of the blocks written so far
    std::vector<uint8_t> m_pending;
};

}  // namespace

bool WritePngImageData(CKitFile& file, const SPngImageLayout& layout, const PngRowReader& readRow, CPicture& picture,
                       std::string& error) {
    CImageDataWriter writer(file, layout, readRow);
    if (writer.Write(picture, error)) return true;
    if (error.empty()) error = "the data could not be written";
    return false;
}
