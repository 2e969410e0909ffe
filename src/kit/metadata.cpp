/*
 * Reads, edits and rebuilds EXIF blocks through libexif, and checks an ICC profile's colour space
 * straight from its header bytes. Each EXIF function builds its own CExifBlock on the stack, so no
 * state passes from one call to the next. A block is loaded from bytes or started empty, then
 * queried or changed in place, and Save turns it back into bytes. IsReadable or IsMade has to be
 * true before the other members are used, because those go through the libexif data without a null
 * check. Fields leave and enter in little-endian order, whatever order the source block had.
 */
#include "kit/metadata.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include <libexif/exif-data.h>

namespace {

// A block loaded by libexif, with the allocator its parts come from.
class CExifBlock {
public:
    // Reads the block as it is: unknown tags kept, nothing added that the file did not hold.
    explicit CExifBlock(const std::vector<uint8_t>& exif) : m_mem(exif_mem_new_default()) {
        // A TIFF header alone takes 8 bytes. A shorter input leaves m_data null and the block
        // unreadable.
        if (exif.size() < 8 || !Make()) return;
        // libexif finds the block by its signature.
        std::vector<uint8_t> signedBlock(kExifSignature, kExifSignature + kExifSignatureSize);
        // The sixth signature byte is the string literal's own terminator, which is why the size
        // is given as a constant.
        signedBlock.insert(signedBlock.end(), exif.begin(), exif.end());
        exif_data_load_data(m_data, signedBlock.data(), static_cast<unsigned>(signedBlock.size()));
        // Loading returns no status, so success is judged by the result: at least one directory
        // must hold an entry. A bare header therefore counts as unreadable.
        for (const ExifContent* content : m_data->ifd)
            if (content && content->count > 0) m_readable = true;
    }
    // An empty block in little-endian order, to be filled.
    CExifBlock() : m_mem(exif_mem_new_default()) {
        // The order is set while the block is empty, since Add copies little-endian values without
        // converting them.
        if (Make()) exif_data_set_byte_order(m_data, EXIF_BYTE_ORDER_INTEL);
    }
    ~CExifBlock() {
        // Either pointer may be null here, after a failed allocation or an input that was too
        // short.
        if (m_data) exif_data_unref(m_data);
        if (m_mem) exif_mem_unref(m_mem);
    }
    // A copy would release the same libexif references a second time.
    CExifBlock(const CExifBlock&) = delete;
    CExifBlock& operator=(const CExifBlock&) = delete;

    bool IsReadable() const { return m_readable; }
    bool IsMade() const { return m_data != nullptr; }
    ExifContent* Directory(ExifIfd ifd) const { return m_data->ifd[ifd]; }
    ExifByteOrder Order() const { return exif_data_get_byte_order(m_data); }
    ExifEntry* Entry(ExifIfd ifd, ExifTag tag) const { return exif_content_get_entry(m_data->ifd[ifd], tag); }

    // A dimension tag that cannot hold the value (a SHORT below a wide picture) becomes a LONG.
    void SetDimension(ExifIfd ifd, ExifTag tag, uint32_t value) {
        // A tag the block lacks stays absent. For example, 4000 is written into an existing SHORT,
        // while 70000 exceeds 65535 and leads to the replacement below.
        ExifContent* content = m_data->ifd[ifd];
        ExifEntry* entry = exif_content_get_entry(content, tag);
        if (!entry || SetCount(entry, value)) return;
        // The old entry goes first, so if a step below fails the dimension is missing rather than
        // stale.
        exif_content_remove_entry(content, entry);
        ExifEntry* wide = exif_entry_new_mem(m_mem);
        if (!wide) return;
        // The entry must belong to a directory before it is initialised, because libexif takes the
        // byte order from the parent block.
        exif_content_add_entry(content, wide);
        exif_entry_initialize(wide, tag);
        // The format is libexif's choice for the tag. Anything but LONG is taken out again instead
        // of being left without the right value.
        if (wide->format == EXIF_FORMAT_LONG) SetCount(wide, value);
        else exif_content_remove_entry(content, wide);
        // The directory holds its own reference, so this gives up just the one from creation.
        exif_entry_unref(wide);
    }

    // Writes a count into a one-value SHORT or LONG entry; false when the entry cannot hold it.
    bool SetCount(ExifEntry* entry, uint32_t value) const {
        // Null is accepted so that the result of Entry can be passed straight in. With several
        // components, just the first value is written.
        if (!entry || entry->components < 1 || !entry->data) return false;
        if (entry->format == EXIF_FORMAT_LONG && entry->size >= 4) {
            exif_set_long(entry->data, Order(), value);
            return true;
        }
        // 65535 still fits. 65536 falls through to false, which is what makes SetDimension widen
        // the entry.
        if (entry->format == EXIF_FORMAT_SHORT && entry->size >= 2 && value <= 0xFFFF) {
            exif_set_short(entry->data, Order(), static_cast<ExifShort>(value));
            return true;
        }
        return false;
    }

    void DropThumbnail() {
        // The pointer and size are cleared after the free, so that neither Save nor the destructor
        // touches the released bytes.
        if (m_data->data) exif_mem_free(m_mem, m_data->data);
        m_data->data = nullptr;
        m_data->size = 0;
        // Removing an entry moves the later ones down, so slot 0 is emptied until the count
        // reaches zero.
        ExifContent* thumbnailIfd = m_data->ifd[EXIF_IFD_1];
        while (thumbnailIfd->count > 0) exif_content_remove_entry(thumbnailIfd, thumbnailIfd->entries[0]);
    }

    // The block in its TIFF form; empty when libexif cannot write it.
    std::vector<uint8_t> Save() const {
        unsigned char* saved = nullptr;
        unsigned int size = 0;
        exif_data_save_data(m_data, &saved, &size);
        std::vector<uint8_t> block;
        // libexif writes the signature in front of the TIFF data. It is checked and cut off,
        // matching the form the constructor takes.
        if (saved && size > kExifSignatureSize && std::memcmp(saved, kExifSignature, kExifSignatureSize) == 0)
            block.assign(saved + kExifSignatureSize, saved + size);
        if (saved) exif_mem_free(m_mem, saved);
        return block;
    }

    // Adds an entry owning a copy of the values, which are in the block's byte order.
    void Add(ExifIfd ifd, uint16_t tag, ExifFormat format, const std::vector<uint8_t>& values) {
        const unsigned size = exif_format_get_size(format);
        // An unknown format has size 0 and is dropped silently, as is a partial value: 16 bytes of
        // RATIONAL make 2 components, but 12 bytes are refused.
        if (!size || values.empty() || values.size() % size) return;
        ExifEntry* entry = exif_entry_new_mem(m_mem);
        if (!entry) return;
        // The bytes come from the block's allocator because libexif frees them through it along
        // with the entry.
        entry->data = static_cast<unsigned char*>(exif_mem_alloc(m_mem, static_cast<ExifLong>(values.size())));
        if (entry->data) {
            std::memcpy(entry->data, values.data(), values.size());
            entry->size = static_cast<unsigned>(values.size());
            entry->components = values.size() / size;
            entry->format = format;
            entry->tag = static_cast<ExifTag>(tag);
            exif_content_add_entry(m_data->ifd[ifd], entry);
        }
        // After a successful add the directory keeps the entry alive; after a failed allocation
        // this frees it.
        exif_entry_unref(entry);
    }

private:
    // Blocks are taken and written as they are: unknown tags kept, nothing added the file did not hold.
    bool Make() {
        if (!m_mem) return false;
        m_data = exif_data_new_mem(m_mem);
        if (!m_data) return false;
        // libexif turns both options on for new data, and they take effect during loading, so they
        // are cleared before any bytes go in.
        exif_data_unset_option(m_data, EXIF_DATA_OPTION_IGNORE_UNKNOWN_TAGS);
        exif_data_unset_option(m_data, EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
        return true;
    }

    ExifMem* m_mem = nullptr;
    ExifData* m_data = nullptr;
    // Set just by the loading constructor. A block filled through Add stays false, so its user
    // tests IsMade instead.
    bool m_readable = false;
};

// Used in both directions, so a directory missing from this table is neither read into fields nor
// written from them.
constexpr std::pair<ExifIfd, KExifDirectory> kFieldDirectories[] = {{EXIF_IFD_0, KExifDirectory::kPicture},
                                                                    {EXIF_IFD_EXIF, KExifDirectory::kExif},
                                                                    {EXIF_IFD_GPS, KExifDirectory::kGps}};

// An entry's values from the block's byte order into little-endian order.
std::vector<uint8_t> LittleEndianValues(const ExifEntry& entry, ExifByteOrder order) {
    const unsigned size = exif_format_get_size(entry.format);
    std::vector<uint8_t> values(entry.data, entry.data + entry.size);
    // Rationals are two LONGs; the other multi-byte types are one number each.
    const unsigned part = entry.format == EXIF_FORMAT_RATIONAL || entry.format == EXIF_FORMAT_SRATIONAL ? 4 : size;
    if (order == EXIF_BYTE_ORDER_INTEL || part == 1 || entry.format == EXIF_FORMAT_ASCII ||
        entry.format == EXIF_FORMAT_UNDEFINED)
        return values;
    // Big-endian 1/2, 00 00 00 01 00 00 00 02, becomes 01 00 00 00 02 00 00 00. Reversing all
    // eight bytes at once would swap numerator and denominator.
    for (size_t at = 0; at + part <= values.size(); at += part)
        std::reverse(values.begin() + at, values.begin() + at + part);
    return values;
}

}  // namespace

std::vector<SExifField> ExifFields(const std::vector<uint8_t>& exif) {
    const CExifBlock block(exif);
    std::vector<SExifField> fields;
    if (!block.IsReadable()) return fields;
    for (const auto& [ifd, directory] : kFieldDirectories) {
        const ExifContent* content = block.Directory(ifd);
        for (unsigned i = 0; content && i < content->count; ++i) {
            const ExifEntry* entry = content->entries[i];
            const unsigned size = exif_format_get_size(entry->format);
            // Entries whose byte count disagrees with their component count are skipped, so the
            // conversion sees whole values and a non-null pointer.
            if (!entry->data || !size || entry->size != entry->components * size) continue;
            fields.push_back({directory, static_cast<uint16_t>(entry->tag), static_cast<uint16_t>(entry->format),
                              LittleEndianValues(*entry, block.Order())});
        }
    }
    return fields;
}

std::vector<uint8_t> ExifFromFields(const std::vector<SExifField>& fields) {
    if (fields.empty()) return {};
    CExifBlock block;
    if (!block.IsMade()) return {};
    // Add drops a malformed field without notice, so the result may hold fewer fields than were
    // passed.
    for (const SExifField& field : fields)
        for (const auto& [ifd, directory] : kFieldDirectories)
            if (directory == field.directory)
                block.Add(ifd, field.tag, static_cast<ExifFormat>(field.type), field.values);
    return block.Save();
}

int ExifOrientation(const std::vector<uint8_t>& exif) {
    const CExifBlock block(exif);
    if (!block.IsReadable()) return 1;
    const ExifEntry* entry = block.Entry(EXIF_IFD_0, EXIF_TAG_ORIENTATION);
    if (!entry || entry->format != EXIF_FORMAT_SHORT || entry->size < 2) return 1;
    const int orientation = exif_get_short(entry->data, block.Order());
    // A stored 0 or 9 is outside the defined range and counts as upright.
    return orientation >= 1 && orientation <= 8 ? orientation : 1;
}

std::vector<uint8_t> ExifForWriting(const std::vector<uint8_t>& exif, uint32_t width, uint32_t height) {
    CExifBlock block(exif);
    if (!block.IsReadable()) return {};
    // A block without an orientation entry is left that way, which ExifOrientation also reports as
    // 1.
    block.SetCount(block.Entry(EXIF_IFD_0, EXIF_TAG_ORIENTATION), 1);
    block.SetDimension(EXIF_IFD_0, EXIF_TAG_IMAGE_WIDTH, width);
    block.SetDimension(EXIF_IFD_0, EXIF_TAG_IMAGE_LENGTH, height);
    block.SetDimension(EXIF_IFD_EXIF, EXIF_TAG_PIXEL_X_DIMENSION, width);
    block.SetDimension(EXIF_IFD_EXIF, EXIF_TAG_PIXEL_Y_DIMENSION, height);
    block.DropThumbnail();
    return block.Save();
}

bool IccProfileFits(const std::vector<uint8_t>& icc, bool grey) {
    // The header's data colour space signature.
    constexpr size_t kSpaceOffset = 16, kSpaceSize = 4;
    // The signature occupies bytes 16 to 19, so at least 20 bytes are needed.
    if (icc.size() < kSpaceOffset + kSpaceSize) return false;
    // The space after RGB is part of the four-byte signature. Profiles for other spaces, such as
    // CMYK, fit neither case.
    return std::memcmp(icc.data() + kSpaceOffset, grey ? "GRAY" : "RGB ", kSpaceSize) == 0;
}
