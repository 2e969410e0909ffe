// Colour channels: a picture split into one grey picture per channel of a colour space, and
// three (or four, with alpha) grey pictures combined into a colour picture.
#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "kit/colour_spaces.h"
#include "kit/op_support.h"
#include "kit/parallel.h"
#include "kit/picture.h"

namespace {

// Makes one 8-bit grey picture per output, fills each row's channels with split(bgr, channels),
// and only then hands the pictures to the outputs, which may include the source itself.
template <size_t N, typename SplitRow>
bool SplitChannels(const CPicture& source, const std::array<CPicture*, N>& outputs, SplitRow split) {
    // The grey pictures are built aside, so a failure to start one of them returns with the
    // outputs untouched.
    std::array<CPicture, N> parts;
    for (CPicture& part : parts)
        if (!StartGreyResult(source, part)) return false;
    const uint32_t width = source.GetWidth(), height = source.GetHeight();
    ParallelRows(height, [&](uint32_t begin, uint32_t end) {
        // The reader, the line buffer and the row pointers belong to one call of the body. Bands
        // on different threads therefore share only the source, which they read, and the parts,
        // where they write different rows.
        CRowReader reader(source);
        std::vector<uint8_t> bgr(size_t{width} * 3);
        std::array<uint8_t*, N> rows;
        for (uint32_t y = begin; y < end; ++y) {
            reader.ReadBgr(y, bgr.data());
            for (size_t i = 0; i < N; ++i) rows[i] = parts[i].GetBits(y);
            split(bgr.data(), width, rows);
        }
    });
    // A null output means the caller does not want that channel; it was computed all the same and
    // is dropped with parts. A picture passed for two channels ends up with the later one.
    for (size_t i = 0; i < N; ++i)
        if (outputs[i]) outputs[i]->Swap(parts[i]);
    return true;
}

bool SplitInSpace(const CPicture& source, long space, CPicture* first, CPicture* second, CPicture* third) {
    const CChannelSpace channels(space);
    return SplitChannels<3>(source, {first, second, third},
                            [&channels](const uint8_t* bgr, uint32_t count, auto& rows) {
                                channels.Split(bgr, count, rows[0], rows[1], rows[2]);
                            });
}

}  // namespace

bool CPicture::SplitRGB(CPicture* red, CPicture* green, CPicture* blue) const {
    return SplitInSpace(*this, SPACE_RGB, red, green, blue);
}

bool CPicture::SplitYUV(CPicture* y, CPicture* u, CPicture* v) const { return SplitInSpace(*this, SPACE_YUV, y, u, v); }

bool CPicture::SplitHSL(CPicture* h, CPicture* s, CPicture* l) const { return SplitInSpace(*this, SPACE_HSL, h, s, l); }

bool CPicture::SplitYIQ(CPicture* y, CPicture* i, CPicture* q) const { return SplitInSpace(*this, SPACE_YIQ, y, i, q); }

bool CPicture::SplitXYZ(CPicture* x, CPicture* y, CPicture* z) const { return SplitInSpace(*this, SPACE_XYZ, x, y, z); }

bool CPicture::SplitCMYK(CPicture* c, CPicture* m, CPicture* y, CPicture* k) const {
    // Inks with the grey they share moved to black, so red = 255 - cyan - black.
    return SplitChannels<4>(*this, {c, m, y, k}, [](const uint8_t* bgr, uint32_t count, auto& rows) {
        for (uint32_t x = 0; x < count; ++x, bgr += 3) {
            const int cyan = 255 - bgr[2], magenta = 255 - bgr[1], yellow = 255 - bgr[0];
            // The smallest ink is the shared grey, so no subtraction below goes negative and at
            // least one ink becomes 0. Red 200, green 100, blue 50 give inks 55, 155, 205 and
            // black 55, stored as 0, 100, 150, 55.
            const int black = std::min({cyan, magenta, yellow});
            rows[0][x] = static_cast<uint8_t>(cyan - black);
            rows[1][x] = static_cast<uint8_t>(magenta - black);
            rows[2][x] = static_cast<uint8_t>(yellow - black);
            rows[3][x] = static_cast<uint8_t>(black);
        }
    });
}

bool CPicture::Combine(const CPicture* c1, const CPicture* c2, const CPicture* c3, const CPicture* alpha,
                       long colourSpace) {
    const CChannelSpace space(colourSpace);
    if (!space.IsValid()) {
        SetLastError("Unknown colour space");
        return false;
    }
    // Only alpha may be null. A picture that is given must also be valid, alpha included, before
    // its size is looked at.
    if (!c1 || !c2 || !c3 || !c1->IsValid() || !c2->IsValid() || !c3->IsValid() || (alpha && !alpha->IsValid())) {
        SetLastError("A channel picture is missing");
        return false;
    }
    const uint32_t width = c1->GetWidth(), height = c1->GetHeight();
    for (const CPicture* channel : {c2, c3, alpha}) {
        if (channel && (channel->GetWidth() != width || channel->GetHeight() != height)) {
            SetLastError("The channel pictures differ in size");
            return false;
        }
    }
    // The result is built aside because this picture may itself be one of the channels, and
    // because a failure or a cancel must leave its pixels as they were.
    CPicture result;
    if (!result.Create(width, height, 24)) {
        SetLastError(result.GetLastError());
        return false;
    }
    result.SetXDPI(c1->GetXDPI());
    result.SetYDPI(c1->GetYDPI());
    // The alpha plane is created before the threads start; they only ask for row pointers into it.
    if (alpha) result.AlphaCreate();
    const bool done = ParallelRows(
        height,
        [&](uint32_t begin, uint32_t end) {
            CRowReader first(*c1), second(*c2), third(*c3);
            std::optional<CRowReader> alphaReader;
            if (alpha) alphaReader.emplace(*alpha);
            // One buffer holds the three grey lines end to end: with a width of 100 they start at
            // 0, 100 and 200.
            std::vector<uint8_t> grey(size_t{width} * 3);
            for (uint32_t y = begin; y < end; ++y) {
                first.ReadGrey(y, grey.data());
                second.ReadGrey(y, grey.data() + width);
                third.ReadGrey(y, grey.data() + 2 * width);
                space.Join(grey.data(), grey.data() + width, grey.data() + 2 * width, width, result.GetBits(y));
                if (alphaReader) alphaReader->ReadGrey(y, result.AlphaGetPointer(0, y));
            }
        },
        this);
    // A stopped run leaves rows unfilled, so the result is dropped instead of swapped in.
    if (!done) return Cancelled(*this);
    Swap(result);
    return true;
}
