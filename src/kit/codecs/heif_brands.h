#pragma once
// Telling HEVC-coded HEIF files from AV1-coded ones (AVIF) by their first bytes. Brands alone can
// mislead (a generic "mif1" file may list "avif" beside HEVC pictures), so the primary item's coding
// decides when the meta box lies within the bytes given.
#include <cstddef>
#include <cstdint>

enum class KHeifCoding { kNone, kHevc, kAv1 };

// kNone when the bytes do not start an ISO base media file of the HEIF family.
KHeifCoding HeifCodingOf(const uint8_t* head, size_t size);
