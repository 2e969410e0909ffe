/*
 * Works out from the leading bytes of a file whether it belongs to the HEIF family and how its
 * primary picture is coded. HeifCodingOf takes the major and compatible brands from the ftyp box,
 * walks the boxes after it through PrimaryItemType, and falls back on the brands when that gives
 * no known coding. Reads go through CBytes, which yields 0 beyond the bytes given, so a box may
 * declare an end past the buffer and still be walked as far as the data reaches.
 */
#include "kit/codecs/heif_brands.h"

#include <algorithm>
#include <vector>

namespace {

// The array type admits only four-character literals with their terminator. FourCc("heic") is
// 0x68656963, the value U32 gives for the same bytes, so the two compare directly and serve as
// case labels.
constexpr uint32_t FourCc(const char (&text)[5]) {
    return (uint32_t(uint8_t(text[0])) << 24) | (uint32_t(uint8_t(text[1])) << 16) | (uint32_t(uint8_t(text[2])) << 8) |
           uint32_t(uint8_t(text[3]));
}

constexpr uint32_t kHevcBrands[] = {FourCc("heic"), FourCc("heix"), FourCc("hevc"), FourCc("hevx"),
                                    FourCc("heim"), FourCc("heis"), FourCc("hevm"), FourCc("hevs")};
constexpr uint32_t kAv1Brands[] = {FourCc("avif"), FourCc("avis")};
constexpr uint32_t kGenericBrands[] = {FourCc("mif1"), FourCc("msf1")};

template <size_t N>
bool IsOneOf(uint32_t brand, const uint32_t (&brands)[N]) {
    return std::find(std::begin(brands), std::end(brands), brand) != std::end(brands);
}

// Bounds-checked big-endian reads over the bytes given.
class CBytes {
public:
    CBytes(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    // Subtracting after the first test cannot wrap, whereas at + count could.
    bool Has(size_t at, size_t count) const { return at <= m_size && count <= m_size - at; }
    // Out of range reads as 0, just like a stored zero, so a caller that must tell the two apart
    // asks Has first.
    uint32_t U32(size_t at) const {
        return Has(at, 4) ? (uint32_t{m_data[at]} << 24) | (uint32_t{m_data[at + 1]} << 16) |
                                (uint32_t{m_data[at + 2]} << 8) | m_data[at + 3]
                          : 0;
    }
    uint32_t U16(size_t at) const { return Has(at, 2) ? (uint32_t{m_data[at]} << 8) | m_data[at + 1] : 0; }
    size_t Size() const { return m_size; }

private:
    const uint8_t* m_data;
    size_t m_size;
};

struct SBox {
    uint32_t type = 0;
    size_t payload = 0;  // where the contents start
    size_t end = 0;      // may lie beyond the bytes given
};

// The box at at, within [at, limit); false when its header is not all there or is invalid.
bool BoxAt(const CBytes& bytes, size_t at, size_t limit, SBox& box) {
    if (!bytes.Has(at, 8)) return false;
    uint64_t size = bytes.U32(at);
    box.type = bytes.U32(at + 4);
    box.payload = at + 8;
    // Size 1 means that a 64-bit size follows the type, which moves the contents 8 bytes on; size
    // 0 means that the box runs to the limit.
    if (size == 1) {
        if (!bytes.Has(at, 16)) return false;
        size = (uint64_t{bytes.U32(at + 8)} << 32) | bytes.U32(at + 12);
        box.payload = at + 16;
    } else if (size == 0) {
        size = limit - at;
    }
    // The size counts the header too, so an ordinary box has at least 8 bytes. This keeps end
    // beyond at, without which the walk in Children might never advance.
    if (size < box.payload - at || size > limit - at) return false;
    box.end = at + static_cast<size_t>(size);
    return true;
}

// The child boxes of [from, to) that lie within the bytes given, in order.
std::vector<SBox> Children(const CBytes& bytes, size_t from, size_t to) {
    std::vector<SBox> boxes;
    SBox box;
    for (size_t at = from; at < to && BoxAt(bytes, at, to, box); at = box.end) boxes.push_back(box);
    return boxes;
}

// The item type of the primary item, from pitm and iinf in the meta box; 0 when not found.
uint32_t PrimaryItemType(const CBytes& bytes, size_t from, size_t fileEnd) {
    for (const SBox& top : Children(bytes, from, fileEnd)) {
        if (top.type != FourCc("meta")) continue;
        uint32_t primary = 0;
        bool primaryKnown = false;
        // Collected first and matched after the loop, because pitm may come after iinf.
        std::vector<std::pair<uint32_t, uint32_t>> items;  // id, type
        // meta is a full box: version and flags come first.
        for (const SBox& child : Children(bytes, top.payload + 4, top.end)) {
            const size_t version = bytes.U32(child.payload) >> 24;
            if (child.type == FourCc("pitm") && bytes.Has(child.payload, version == 0 ? 6 : 8)) {
                primary = version == 0 ? bytes.U16(child.payload + 4) : bytes.U32(child.payload + 4);
                primaryKnown = true;
            } else if (child.type == FourCc("iinf")) {
                // Skips version, flags and the entry count, which is 16 bits wide in version 0 and
                // 32 bits after; the entries are found by walking, not by that count.
                const size_t first = child.payload + (version == 0 ? 6 : 8);
                for (const SBox& entry : Children(bytes, first, child.end)) {
                    const uint32_t entryVersion = bytes.U32(entry.payload) >> 24;
                    if (entry.type != FourCc("infe") || entryVersion < 2) continue;
                    // Version and flags, the id and a 16-bit protection index come before the
                    // type: 4 + 2 + 2 = 8 bytes, or 4 + 4 + 2 = 10 with a 32-bit id.
                    const size_t typeAt = entry.payload + (entryVersion == 2 ? 8 : 10);
                    if (!bytes.Has(typeAt, 4)) continue;
                    const uint32_t id = entryVersion == 2 ? bytes.U16(entry.payload + 4) : bytes.U32(entry.payload + 4);
                    items.emplace_back(id, bytes.U32(typeAt));
                }
            }
        }
        // A separate flag is needed because 0 is also a value the id can hold.
        if (!primaryKnown) return 0;
        for (const auto& [id, type] : items)
            if (id == primary) return type;
        return 0;
    }
    return 0;
}

}  // namespace

KHeifCoding HeifCodingOf(const uint8_t* head, size_t size) {
    const CBytes bytes(head, size);
    SBox ftyp;
    // The file is as long as it may be; only the bytes given are read.
    const size_t unbounded = static_cast<size_t>(-1) / 2;
    if (!BoxAt(bytes, 0, unbounded, ftyp) || ftyp.type != FourCc("ftyp") || !bytes.Has(ftyp.payload, 8))
        return KHeifCoding::kNone;
    const uint32_t major = bytes.U32(ftyp.payload);
    std::vector<uint32_t> compatible;
    // The first 8 bytes are the major brand and the minor version, which is no brand and must not
    // be listed.
    for (size_t at = ftyp.payload + 8; at + 4 <= ftyp.end && bytes.Has(at, 4); at += 4)
        compatible.push_back(bytes.U32(at));
    const auto lists = [&](const auto& brands) {
        return std::any_of(compatible.begin(), compatible.end(),
                           [&](uint32_t brand) { return IsOneOf(brand, brands); });
    };
    const bool family = IsOneOf(major, kHevcBrands) || IsOneOf(major, kAv1Brands) || IsOneOf(major, kGenericBrands) ||
                        lists(kHevcBrands) || lists(kAv1Brands) || lists(kGenericBrands);
    if (!family) return KHeifCoding::kNone;

    // Other item types, such as a grid of tiles, and a meta box out of reach leave the choice to
    // the brands.
    switch (PrimaryItemType(bytes, ftyp.end, unbounded)) {
    case FourCc("hvc1"): return KHeifCoding::kHevc;
    case FourCc("av01"): return KHeifCoding::kAv1;
    default: break;
    }
    if (IsOneOf(major, kAv1Brands)) return KHeifCoding::kAv1;
    // Listed HEVC brands outrank listed AV1 ones: mif1 with heic and avif gives kHevc, mif1 with
    // avif alone kAv1, and generic brands alone kHevc.
    if (IsOneOf(major, kHevcBrands) || lists(kHevcBrands)) return KHeifCoding::kHevc;
    return lists(kAv1Brands) ? KHeifCoding::kAv1 : KHeifCoding::kHevc;
}
