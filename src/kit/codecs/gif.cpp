// GIF through giflib. Reading composes a frame of an animation as it appears, by the disposal
// rules of the frames before it; writing reduces colour pictures to 8 bits and writes animations
// with their loop count, delays, disposal methods and transparent indices.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include <gif_lib.h>

#include "kit/codecs/codec.h"
#include "kit/codecs/codec_support.h"
#include "kit/codecs/gif_code_width.h"
#include "kit/frame_source.h"
#include "kit/parallel.h"
#include "kit/picture.h"
#include "kit/quantizer.h"

namespace {

constexpr int kMaxColours = 256;
constexpr char kLoopApplication[] = "NETSCAPE2.0";
constexpr int kLoopApplicationLength = 11;
constexpr uint8_t kLoopSubBlockId = 1;
// Composing a late frame decodes every frame before it; past this many pixels it is refused.
uint64_t MaxComposedPixels() { return 8 * MaxPixels(); }
// Files narrowed in memory (gif_code_width.h) are no larger than this.
constexpr int64_t kMaxNarrowedFile = int64_t{1} << 28;

std::string GifErrorText(int code) {
    const char* text = GifErrorString(code);
    return text ? text : "unknown error";
}

int ReadFromFile(GifFileType* gif, GifByteType* buffer, int size) {
    return static_cast<int>(static_cast<CKitFile*>(gif->UserData)->Read(buffer, static_cast<size_t>(size)));
}

int WriteToFile(GifFileType* gif, const GifByteType* buffer, int size) {
    return static_cast<int>(static_cast<CKitFile*>(gif->UserData)->Write(buffer, static_cast<size_t>(size)));
}

// ---- reading

// An open giflib reader positioned at the start of the file; closes on destruction.
class CGifInput {
public:
    explicit CGifInput(CKitFile& file) {
        if (file.Seek(0, SEEK_SET)) m_gif = DGifOpen(&file, ReadFromFile, &m_error);
    }
    ~CGifInput() {
        if (m_gif) DGifCloseFile(m_gif, &m_error);
    }
    CGifInput(const CGifInput&) = delete;
    CGifInput& operator=(const CGifInput&) = delete;

    GifFileType* Get() const { return m_gif; }
    std::string Error() const { return GifErrorText(m_gif ? m_gif->Error : m_error); }

    // Reads the next image descriptor. giflib keeps a growing list of every descriptor it has
    // read, which a long animation would make quadratic; it is emptied after each one.
    bool NextImage() {
        if (DGifGetImageDesc(m_gif) == GIF_ERROR) return false;
        GifFreeSavedImages(m_gif);
        m_gif->ImageCount = 0;
        return true;
    }

    bool SkipImageData() {
        int codeSize = 0;
        GifByteType* block = nullptr;
        if (DGifGetCode(m_gif, &codeSize, &block) == GIF_ERROR) return false;
        while (block)
            if (DGifGetCodeNext(m_gif, &block) == GIF_ERROR) return false;
        return true;
    }

private:
    GifFileType* m_gif = nullptr;
    int m_error = D_GIF_SUCCEEDED;
};

struct SGifFrame {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool interlaced = false;
    bool sharesFirstTable = true;
    int transparent = NO_TRANSPARENT_COLOR;
    int disposal = DISPOSAL_UNSPECIFIED;
    int delay = 0;
};

// What one pass over the whole file tells: frame count, loop count and the frames up to the one asked for.
struct SGifScan {
    long count = 0;
    // The first frame too large to draw, and the first that makes composing use colours.
    long tooLargeFrom = std::numeric_limits<long>::max();
    long colourFrom = std::numeric_limits<long>::max();
    int loops = 0;
    std::vector<SGifFrame> frames;
    std::vector<GifColorType> firstTable;
};

const ColorMapObject* FrameTable(const GifFileType* gif) {
    return gif->Image.ColorMap ? gif->Image.ColorMap : gif->SColorMap;
}

bool SameTable(const ColorMapObject* table, const std::vector<GifColorType>& first) {
    const int count = table ? table->ColorCount : 0;
    if (static_cast<size_t>(count) != first.size()) return false;
    for (int i = 0; i < count; ++i) {
        const GifColorType& a = table->Colors[i];
        const GifColorType& b = first[static_cast<size_t>(i)];
        if (a.Red != b.Red || a.Green != b.Green || a.Blue != b.Blue) return false;
    }
    return true;
}

// Reads the loop count from the sub-blocks of an application extension, skipping the rest.
bool ReadApplicationExtension(GifFileType* gif, GifByteType* block, int& loops) {
    const bool loopBlock =
        block[0] == kLoopApplicationLength && std::memcmp(block + 1, kLoopApplication, kLoopApplicationLength) == 0;
    while (true) {
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return false;
        if (!block) return true;
        if (loopBlock && block[0] >= 3 && block[1] == kLoopSubBlockId) loops = block[2] | block[3] << 8;
    }
}

class CGifReader {
public:
    CGifReader(CKitFile& file, CPicture& picture) : m_file(&file), m_picture(&picture) {}

    // The picture the next read fills and reports to.
    void SetPicture(CPicture& picture) { m_picture = &picture; }

    bool Read() {
        const long target = m_picture->GetFrame();
        if (target < 0) return Fail("There is no frame " + std::to_string(target + 1));
        return ScanUpTo(target) && ComposeFrame(target);
    }

    // The frames in rising order: the file is scanned once, and each frame is composed from the
    // state the one before left.
    bool ReadInOrder() {
        const long target = m_picture->GetFrame();
        if (target < 0) return Fail("There is no frame " + std::to_string(target + 1));
        if (!m_scannedAll) m_scannedAll = ScanUpTo(std::numeric_limits<long>::max());
        return m_scannedAll && ComposeFrame(target);
    }

    // The facts of frame 0 from one walk over the blocks, the image data skipped undecoded. A walk
    // that breaks off leaves the decoder to read the file as it can (with its codes narrowed).
    KHeaderFacts ReadFacts(SPictureFacts& facts) {
        bool complete = false;
        const bool scanned = Scan(0, complete);
        if (!complete) return KHeaderFacts::kDecodeNeeded;
        if (!scanned || (m_scan.tooLargeFrom == 0 && !FrameFits(0))) return KHeaderFacts::kFailed;
        facts.width = m_width;
        facts.height = m_height;
        facts.bpp = IndexBpp(m_scan.firstTable.size());
        facts.frames = m_scan.count;
        const int transparent = m_scan.frames.front().transparent;
        if (transparent >= 0 && transparent < (1 << facts.bpp)) facts.transIndex = transparent;
        return KHeaderFacts::kRead;
    }

private:
    bool Fail(const std::string& text) {
        m_picture->SetLastError(text);
        return false;
    }

    // The depth of a picture of palette indices from a colour table of that many entries.
    static uint32_t IndexBpp(size_t colours) { return colours == 0 || colours > 16 ? 8 : colours <= 2 ? 1 : 4; }

    // Scans the file, noting the frames up to target.
    bool ScanUpTo(long target) {
        bool complete = false;
        bool scanned = Scan(target, complete);
        // giflib stops at a frame whose codes start wider than 8 bits; a copy with them narrowed reads on.
        if (!complete && NarrowWideCodes()) {
            m_scan = {};
            scanned = Scan(target, complete);
        }
        return scanned;
    }

    bool ComposeFrame(long target) {
        if (target >= m_scan.count)
            return Fail("The GIF file has no frame " + std::to_string(target + 1) + " (it has " +
                        std::to_string(m_scan.count) + ")");
        return Compose(target);
    }

    // Reads the file into memory with every frame's codes narrowed to start at 8 bits; false when
    // it has no such frame.
    bool NarrowWideCodes() {
        const int64_t size = m_file->Size();
        if (size <= 0 || size > kMaxNarrowedFile || !m_file->Seek(0, SEEK_SET)) return false;
        std::vector<uint8_t> bytes(static_cast<size_t>(size));
        std::vector<uint8_t> narrowed;
        if (!m_file->ReadExact(bytes.data(), bytes.size()) || !NarrowGifCodes(bytes, narrowed)) return false;
        m_narrowed = CMemoryFile(std::move(narrowed));
        m_file = &m_narrowed;
        return true;
    }

    // Counts the frames and notes everything about the frames up to target; complete says whether
    // the scan reached the end of the file without fault.
    bool Scan(long target, bool& complete) {
        CGifInput input(*m_file);
        GifFileType* gif = input.Get();
        if (!gif) return Fail("Cannot read the GIF file: " + input.Error());
        m_width = static_cast<uint32_t>(gif->SWidth);
        m_height = static_cast<uint32_t>(gif->SHeight);
        if (m_width == 0 || m_height == 0) return Fail("The GIF picture has no size");
        if (uint64_t{m_width} * m_height > MaxPixels() || m_width > kMaxDimension || m_height > kMaxDimension)
            return Fail("The GIF picture is too large (" + std::to_string(m_width) + " x " + std::to_string(m_height) +
                        ")");

        GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
        bool ok = true;
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        while (ok && record != TERMINATE_RECORD_TYPE) {
            ok = DGifGetRecordType(gif, &record) != GIF_ERROR;
            if (!ok) break;
            if (record == EXTENSION_RECORD_TYPE) {
                int code = 0;
                GifByteType* block = nullptr;
                ok = DGifGetExtension(gif, &code, &block) != GIF_ERROR;
                if (!ok || !block) continue;
                if (code == APPLICATION_EXT_FUNC_CODE) {
                    ok = ReadApplicationExtension(gif, block, m_scan.loops);
                    continue;
                }
                if (code == GRAPHICS_EXT_FUNC_CODE) DGifExtensionToGCB(block[0], block + 1, &control);
                while (ok && block) ok = DGifGetExtensionNext(gif, &block) != GIF_ERROR;
            } else if (record == IMAGE_DESC_RECORD_TYPE) {
                ok = input.NextImage();
                if (!ok) break;
                if (m_scan.count <= target) NoteFrame(gif, control);
                ++m_scan.count;
                control = GraphicsControlBlock{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
                ok = input.SkipImageData();
            }
        }
        complete = ok;
        // A damaged or truncated file still shows the frames it has.
        if (!ok && m_scan.count == 0) return Fail("Cannot read the GIF file: " + input.Error());
        if (m_scan.count == 0) return Fail("The GIF file holds no picture");
        return true;
    }

    void NoteFrame(const GifFileType* gif, const GraphicsControlBlock& control) {
        const GifImageDesc& image = gif->Image;
        const auto index = static_cast<long>(m_scan.frames.size());
        if (uint64_t(image.Width) * uint64_t(image.Height) > MaxPixels() && m_scan.tooLargeFrom > index)
            m_scan.tooLargeFrom = index;
        const ColorMapObject* table = FrameTable(gif);
        if (m_scan.frames.empty() && table) m_scan.firstTable.assign(table->Colors, table->Colors + table->ColorCount);
        SGifFrame frame;
        frame.left = image.Left;
        frame.top = image.Top;
        frame.width = image.Width;
        frame.height = image.Height;
        frame.interlaced = image.Interlace;
        frame.sharesFirstTable = SameTable(table, m_scan.firstTable);
        frame.transparent = control.TransparentColor;
        frame.disposal = control.DisposalMode;
        frame.delay = control.DelayTime;
        const SGifFrame& first = m_scan.frames.empty() ? frame : m_scan.frames.front();
        if ((!frame.sharesFirstTable || frame.transparent != first.transparent) && m_scan.colourFrom > index)
            m_scan.colourFrom = index;
        m_scan.frames.push_back(frame);
    }

    // Whether a frame's own rectangle is within the pixel limit; false with the error when not.
    bool FrameFits(long k) {
        const SGifFrame& frame = m_scan.frames[static_cast<size_t>(k)];
        if (k < m_scan.tooLargeFrom) return true;
        return Fail("A GIF frame is too large (" + std::to_string(frame.width) + " x " + std::to_string(frame.height) +
                    ")");
    }

    // Frames that share one colour table and one transparent index compose in palette indices;
    // anything else composes in colour with alpha.
    bool CanComposeIndices(long target) const { return target < m_scan.colourFrom; }

    bool Compose(long target) {
        if (target >= m_scan.tooLargeFrom) return FrameFits(m_scan.tooLargeFrom);
        const bool indices = CanComposeIndices(target);
        // Composing goes on from the frame drawn last when it can; else it starts again from frame 0.
        if (m_input && (indices != m_composingIndices || target < m_next)) m_input.reset();
        uint64_t work = 0;
        for (long k = m_input ? m_next : 0; k <= target; ++k) {
            const SGifFrame& frame = m_scan.frames[static_cast<size_t>(k)];
            work += uint64_t(frame.width) * uint64_t(frame.height);
        }
        if (work > MaxComposedPixels()) return Fail("The GIF animation is too large to compose");
        m_work = work;
        m_drawn = 0;
        if (indices ? !ComposeAs<uint8_t>(target) : !ComposeAs<RGBQUAD>(target)) {
            m_input.reset();
            return false;
        }
        const SGifFrame& frame = m_scan.frames[static_cast<size_t>(target)];
        m_picture->SetNumFrames(m_scan.count);
        m_picture->SetFrameDelay(static_cast<uint32_t>(std::max(frame.delay, 0)));
        m_picture->SetDisposalMethod(static_cast<uint8_t>(std::clamp(frame.disposal, 0, 7)));
        m_picture->SetLoops(m_scan.loops);
        return true;
    }

    // The colour a palette index paints: the index itself, or its colour.
    static void FillLookup(std::array<uint8_t, kMaxColours>& lookup, const ColorMapObject*) {
        for (int i = 0; i < kMaxColours; ++i) lookup[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    }
    static void FillLookup(std::array<RGBQUAD, kMaxColours>& lookup, const ColorMapObject* table) {
        lookup.fill(RGBQUAD{0, 0, 0, 255});
        for (int i = 0; table && i < table->ColorCount && i < kMaxColours; ++i) {
            const GifColorType& c = table->Colors[i];
            lookup[static_cast<size_t>(i)] = RGBQUAD{c.Blue, c.Green, c.Red, 255};
        }
    }

    uint8_t BackgroundIndex(const GifFileType* gif) const {
        const int transparent = m_scan.frames.front().transparent;
        if (transparent >= 0) return static_cast<uint8_t>(transparent);
        return static_cast<uint8_t>(gif->SBackGroundColor);
    }

    RGBQUAD BackgroundColour(const GifFileType* gif) const {
        const ColorMapObject* table = gif->SColorMap;
        if (!table || gif->SBackGroundColor >= table->ColorCount) return RGBQUAD{};
        const GifColorType& c = table->Colors[gif->SBackGroundColor];
        return RGBQUAD{c.Blue, c.Green, c.Red, 0};
    }

    template <class Pixel>
    Pixel Background(const GifFileType* gif) const {
        if constexpr (std::is_same_v<Pixel, uint8_t>) return BackgroundIndex(gif);
        else return BackgroundColour(gif);
    }

    template <class Pixel>
    std::vector<Pixel>& SavedRect() {
        if constexpr (std::is_same_v<Pixel, uint8_t>) return m_savedIndices;
        else return m_savedColours;
    }

    // Composes up to frame target, going on from the state of the frame drawn last, if any.
    template <class Pixel>
    bool ComposeAs(long target) {
        if (!m_input && !StartComposing<Pixel>()) return false;
        GifFileType* gif = m_input->Get();
        const Pixel background = Background<Pixel>(gif);
        auto* canvas = reinterpret_cast<Pixel*>(m_canvas.data());
        std::vector<Pixel>& saved = SavedRect<Pixel>();
        std::array<Pixel, kMaxColours> lookup;
        // The frame shown last leaves the canvas by its disposal before the next is drawn.
        if (m_shown >= 0 && !m_ended) Dispose(m_scan.frames[static_cast<size_t>(m_shown)], canvas, saved, background);
        m_shown = -1;
        while (!m_ended && m_next <= target) {
            if (!NextFrameDescriptor()) {
                m_ended = true;
                break;
            }
            const SGifFrame& frame = m_scan.frames[static_cast<size_t>(m_next)];
            FillLookup(lookup, FrameTable(gif));
            if (frame.disposal == DISPOSE_PREVIOUS) CopyRect(frame, canvas, saved, true);
            const bool complete = DrawFrame(gif, frame, canvas, lookup);
            if (m_picture->IsCancelRequested()) return Cancelled(*m_picture);
            const long drawn = m_next++;
            if (!complete) m_ended = true;  // a damaged frame ends the animation there
            if (m_ended || drawn == target) {
                m_shown = drawn;
                break;
            }
            Dispose(frame, canvas, saved, background);
        }
        return Finish(gif, canvas);
    }

    template <class Pixel>
    bool StartComposing() {
        m_input = std::make_unique<CGifInput>(*m_file);
        GifFileType* gif = m_input->Get();
        if (!gif) return Fail("Cannot read the GIF file: " + m_input->Error());
        m_canvas.assign(size_t{m_width} * m_height * sizeof(Pixel), 0);
        auto* canvas = reinterpret_cast<Pixel*>(m_canvas.data());
        std::fill(canvas, canvas + size_t{m_width} * m_height, Background<Pixel>(gif));
        m_composingIndices = std::is_same_v<Pixel, uint8_t>;
        m_next = 0;
        m_shown = -1;
        m_ended = false;
        return true;
    }

    // Moves past extensions to the next frame's descriptor; false at the end of the file or at damage.
    bool NextFrameDescriptor() {
        GifFileType* gif = m_input->Get();
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        while (record != TERMINATE_RECORD_TYPE) {
            if (DGifGetRecordType(gif, &record) == GIF_ERROR) return false;
            if (record == EXTENSION_RECORD_TYPE) {
                int code = 0;
                GifByteType* block = nullptr;
                if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return false;
                while (block && DGifGetExtensionNext(gif, &block) != GIF_ERROR) {}
                if (block) return false;
                continue;
            }
            if (record == IMAGE_DESC_RECORD_TYPE) return m_input->NextImage();
        }
        return false;
    }

    template <class Pixel>
    void Dispose(const SGifFrame& frame, Pixel* canvas, std::vector<Pixel>& saved, Pixel background) const {
        if (frame.disposal == DISPOSE_BACKGROUND) {
            saved.assign(size_t(ClipWidth(frame)) * ClipHeight(frame), background);
            CopyRect(frame, canvas, saved, false);
        } else if (frame.disposal == DISPOSE_PREVIOUS) {
            CopyRect(frame, canvas, saved, false);
        }
    }

    uint32_t ClipWidth(const SGifFrame& frame) const {
        return frame.left >= static_cast<int>(m_width) ? 0 : std::min<uint32_t>(frame.width, m_width - frame.left);
    }
    uint32_t ClipHeight(const SGifFrame& frame) const {
        return frame.top >= static_cast<int>(m_height) ? 0 : std::min<uint32_t>(frame.height, m_height - frame.top);
    }

    // Copies the visible part of a frame's rectangle out of the canvas (save) or back into it.
    template <class Pixel>
    void CopyRect(const SGifFrame& frame, Pixel* canvas, std::vector<Pixel>& store, bool save) const {
        const uint32_t width = ClipWidth(frame), height = ClipHeight(frame);
        if (save) store.resize(size_t{width} * height);
        if (width == 0) return;
        for (uint32_t r = 0; r < height; ++r) {
            Pixel* row = canvas + size_t(frame.top + r) * m_width + frame.left;
            Pixel* kept = store.data() + size_t{r} * width;
            if (save) std::copy(row, row + width, kept);
            else std::copy(kept, kept + width, row);
        }
    }

    // Decodes one frame onto the canvas; false when its data ends early.
    template <class Pixel>
    bool DrawFrame(GifFileType* gif, const SGifFrame& frame, Pixel* canvas,
                   const std::array<Pixel, kMaxColours>& lookup) {
        if (frame.width <= 0 || frame.height <= 0) return true;
        m_line.resize(static_cast<size_t>(frame.width));
        const uint32_t visibleWidth = ClipWidth(frame);
        // Interlaced frames store every 8th row from 0, every 8th from 4, every 4th from 2, then the odd rows.
        static constexpr int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
        const int passes = frame.interlaced ? 4 : 1;
        for (int pass = 0; pass < passes; ++pass) {
            const int start = frame.interlaced ? kStart[pass] : 0, step = frame.interlaced ? kStep[pass] : 1;
            for (int row = start; row < frame.height; row += step) {
                if (!ReportRows(*m_picture, m_drawn, m_work)) return false;
                m_drawn += static_cast<uint64_t>(frame.width);
                if (DGifGetLine(gif, m_line.data(), frame.width) == GIF_ERROR) return false;
                const int y = frame.top + row;
                if (y >= static_cast<int>(m_height) || visibleWidth == 0) continue;
                Pixel* target = canvas + size_t(y) * m_width + frame.left;
                for (uint32_t x = 0; x < visibleWidth; ++x) {
                    const GifPixelType index = m_line[x];
                    if (index != frame.transparent) target[x] = lookup[index];
                }
            }
        }
        return true;
    }

    bool Finish(const GifFileType* gif, const uint8_t* canvas) {
        const ColorMapObject* table = gif->SColorMap;
        const std::vector<GifColorType>& colours = m_scan.firstTable;
        const size_t count = colours.size();
        const uint32_t bpp = IndexBpp(count);
        if (!m_picture->Create(m_width, m_height, bpp, FORMAT_GIF)) return false;
        if (colours.empty()) m_picture->SetGrayPalette();
        for (size_t i = 0; i < count && i < m_picture->GetNumColors(); ++i)
            m_picture->SetPaletteColor(static_cast<uint8_t>(i),
                                       RGBQUAD{colours[i].Blue, colours[i].Green, colours[i].Red, 0});
        for (uint32_t row = 0; row < m_height; ++row)
            PackIndices(canvas + size_t{row} * m_width, m_width, bpp, m_picture->GetBits(m_height - 1 - row));
        const int transparent = m_scan.frames.front().transparent;
        if (transparent >= 0 && static_cast<uint32_t>(transparent) < m_picture->GetNumColors())
            m_picture->SetTransIndex(transparent);
        if (table) m_picture->SetBkColor(BackgroundColour(gif));
        return true;
    }

    bool Finish(const GifFileType* gif, const RGBQUAD* canvas) {
        if (!m_picture->Create(m_width, m_height, 24, FORMAT_GIF) || !m_picture->AlphaCreate()) return false;
        bool opaque = true;
        for (uint32_t row = 0; row < m_height; ++row) {
            const uint32_t y = m_height - 1 - row;
            uint8_t* pixels = m_picture->GetBits(y);
            uint8_t* alpha = m_picture->AlphaGetPointer(0, y);
            const RGBQUAD* source = canvas + size_t{row} * m_width;
            for (uint32_t x = 0; x < m_width; ++x) {
                pixels[3 * x] = source[x].rgbBlue;
                pixels[3 * x + 1] = source[x].rgbGreen;
                pixels[3 * x + 2] = source[x].rgbRed;
                alpha[x] = source[x].rgbReserved;
                opaque = opaque && alpha[x] == 255;
            }
        }
        if (opaque) m_picture->AlphaDelete();
        if (gif->SColorMap) m_picture->SetBkColor(BackgroundColour(gif));
        return true;
    }

    CKitFile* m_file;  // the caller's file, or m_narrowed
    CMemoryFile m_narrowed;
    CPicture* m_picture;
    SGifScan m_scan;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    std::vector<uint8_t> m_canvas;
    // The composition under way: the open file, the next frame to draw, the frame last shown
    // (not yet disposed of), and whether the animation has ended early.
    std::unique_ptr<CGifInput> m_input;
    bool m_composingIndices = true;
    long m_next = 0;
    long m_shown = -1;
    bool m_ended = false;
    bool m_scannedAll = false;
    std::vector<uint8_t> m_savedIndices;
    std::vector<RGBQUAD> m_savedColours;
    std::vector<GifPixelType> m_line;
    // Pixels of the frames to draw up to the one asked for, and those drawn so far (progress).
    uint64_t m_work = 0;
    uint64_t m_drawn = 0;
};

// ---- writing

// Octree leaves as deep as a colour's bits: a picture of at most 256 colours keeps them exactly.
constexpr uint32_t kExactColourBits = 8;

// A picture as the GIF writer stores it: palette indices, and how they map into the colour table used.
struct SGifImage {
    const CPicture* picture = nullptr;
    CPicture reduced;
    std::array<uint8_t, kMaxColours> map{};
    int transparent = NO_TRANSPARENT_COLOR;
};

// Reduces a colour picture to 8 bits (onto the shared table when there is one, else onto a palette
// made for it) and maps a palette picture's entries to the nearest entries of the shared table.
bool PrepareImage(const CPicture& source, const CPicture* shared, SGifImage& image, std::string& error) {
    image.picture = &source;
    if (source.GetBpp() > 8) {
        image.reduced.Copy(source, true, false, false);
        const bool dither = source.GetDitherOnSave();
        const bool reduced = shared ? image.reduced.DecreaseBpp(8, dither, shared->GetPalette(), shared->GetNumColors())
                                    : ReduceToOptimisedPalette(image.reduced, 8, kExactColourBits, dither);
        if (!reduced) {
            error = std::string("Cannot reduce the picture to 256 colours: ") + image.reduced.GetLastError();
            return false;
        }
        image.picture = &image.reduced;
        shared = nullptr;  // already in the shared table's indices
    }
    const CPicture& picture = *image.picture;
    for (uint32_t i = 0; i < kMaxColours; ++i) image.map[i] = static_cast<uint8_t>(i);
    const bool samePalette =
        shared && shared->GetNumColors() == picture.GetNumColors() &&
        std::equal(picture.GetPalette(), picture.GetPalette() + picture.GetNumColors(), shared->GetPalette(),
                   [](RGBQUAD a, RGBQUAD b) {
                       return a.rgbRed == b.rgbRed && a.rgbGreen == b.rgbGreen && a.rgbBlue == b.rgbBlue;
                   });
    if (shared && !samePalette)
        for (uint32_t i = 0; i < picture.GetNumColors(); ++i)
            image.map[i] = shared->GetNearestIndex(picture.GetPaletteColor(static_cast<uint8_t>(i)));
    const long transparent = picture.GetTransIndex();
    if (transparent >= 0 && transparent < static_cast<long>(picture.GetNumColors()))
        image.transparent = image.map[static_cast<size_t>(transparent)];
    return true;
}

// A colour table for giflib from a picture's palette; the caller frees it.
ColorMapObject* MakeTable(const CPicture& picture) {
    GifColorType colours[kMaxColours] = {};
    const uint32_t count = picture.GetNumColors();
    for (uint32_t i = 0; i < count; ++i) {
        const RGBQUAD entry = picture.GetPaletteColor(static_cast<uint8_t>(i));
        colours[i] = GifColorType{entry.rgbRed, entry.rgbGreen, entry.rgbBlue};
    }
    return GifMakeMapObject(static_cast<int>(count), colours);
}

class CGifWriter {
public:
    CGifWriter(CKitFile& file, CFrameSource& frames, bool localTables)
        : m_file(file), m_frames(frames), m_localTables(localTables) {}
    ~CGifWriter() {
        int error = 0;
        if (m_gif) EGifCloseFile(m_gif, &error);
        GifFreeMapObject(m_globalTable);
    }
    CGifWriter(const CGifWriter&) = delete;
    CGifWriter& operator=(const CGifWriter&) = delete;

    // Frames are written as they come; the logical screen, which must hold the largest, is first
    // written with the first frame's size and corrected at the end.
    bool Write(std::string& error) {
        const long count = m_frames.Count();
        uint32_t width = 0, height = 0, firstWidth = 0, firstHeight = 0;
        for (long i = 0; i < count; ++i) {
            const CPicture* source = NextFrameToWrite(m_frames, i, error);
            if (!source) return false;
            SGifImage image;
            if (!PrepareImage(*source, m_globalTable ? &m_shared : nullptr, image, error)) return false;
            const CPicture& picture = *image.picture;
            if (picture.GetWidth() > 0xFFFF || picture.GetHeight() > 0xFFFF) {
                error = "The picture is too large for a GIF file";
                return false;
            }
            width = std::max(width, picture.GetWidth());
            height = std::max(height, picture.GetHeight());
            if (i == 0) {
                firstWidth = width;
                firstHeight = height;
                if (!Begin(picture, source->GetLoops(), count > 1, error)) return false;
            }
            if (!WriteImage(*source, image)) return Fail(error, m_gif->Error);
        }
        GifFileType* gif = m_gif;
        m_gif = nullptr;
        int code = E_GIF_SUCCEEDED;
        if (EGifCloseFile(gif, &code) == GIF_ERROR) return Fail(error, code);
        if ((width != firstWidth || height != firstHeight) && !WriteScreenSize(width, height)) {
            error = "Cannot write the GIF file: the data could not be written";
            return false;
        }
        if (!m_file.Flush()) {
            error = "Cannot write the GIF file: the data could not be written";
            return false;
        }
        return true;
    }

private:
    // The header, the logical screen with the global colour table (the first frame's palette, which
    // the later frames are mapped onto) and the loop count.
    bool Begin(const CPicture& first, int loops, bool animated, std::string& error) {
        int code = E_GIF_SUCCEEDED;
        m_gif = EGifOpen(&m_file, WriteToFile, &code);
        if (!m_gif) return Fail(error, code);
        if (!m_localTables) {
            if (!(m_globalTable = MakeTable(first))) return Fail(error, E_GIF_ERR_NOT_ENOUGH_MEM);
            m_shared.Create(1, 1, first.GetBpp());
            m_shared.SetPalette(first.GetPalette(), first.GetNumColors());
        }
        EGifSetGifVersion(m_gif, true);
        if (EGifPutScreenDesc(m_gif, static_cast<int>(first.GetWidth()), static_cast<int>(first.GetHeight()), 8, 0,
                              m_globalTable) == GIF_ERROR ||
            (animated && !WriteLoops(loops)))
            return Fail(error, m_gif->Error);
        return true;
    }

    bool WriteScreenSize(uint32_t width, uint32_t height) {
        constexpr int64_t kScreenSizeOffset = 6;  // after "GIF89a"
        const uint8_t size[4] = {static_cast<uint8_t>(width & 0xFF), static_cast<uint8_t>(width >> 8),
                                 static_cast<uint8_t>(height & 0xFF), static_cast<uint8_t>(height >> 8)};
        return m_file.Seek(kScreenSizeOffset, SEEK_SET) && m_file.Write(size, sizeof size) == sizeof size &&
               m_file.Seek(0, SEEK_END);
    }

    static bool Fail(std::string& error, int code) {
        error = "Cannot write the GIF file: " + GifErrorText(code);
        return false;
    }

    bool WriteLoops(int loops) {
        const auto count = static_cast<uint16_t>(std::clamp(loops, 0, 0xFFFF));
        const uint8_t loopBlock[3] = {kLoopSubBlockId, static_cast<uint8_t>(count & 0xFF),
                                      static_cast<uint8_t>(count >> 8)};
        return EGifPutExtensionLeader(m_gif, APPLICATION_EXT_FUNC_CODE) != GIF_ERROR &&
               EGifPutExtensionBlock(m_gif, kLoopApplicationLength, kLoopApplication) != GIF_ERROR &&
               EGifPutExtensionBlock(m_gif, sizeof loopBlock, loopBlock) != GIF_ERROR &&
               EGifPutExtensionTrailer(m_gif) != GIF_ERROR;
    }

    bool WriteImage(const CPicture& source, const SGifImage& image) {
        const CPicture& picture = *image.picture;
        GraphicsControlBlock control{};
        control.DisposalMode = std::min<int>(source.GetDisposalMethod(), DISPOSE_PREVIOUS);
        control.UserInputFlag = false;
        control.DelayTime = static_cast<int>(std::min<uint32_t>(source.GetFrameDelay(), 0xFFFF));
        control.TransparentColor = image.transparent;
        GifByteType extension[4];
        const size_t length = EGifGCBToExtension(&control, extension);
        if (EGifPutExtension(m_gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) == GIF_ERROR)
            return false;

        ColorMapObject* local = m_localTables ? MakeTable(picture) : nullptr;
        const uint32_t width = picture.GetWidth(), height = picture.GetHeight();
        const bool described =
            EGifPutImageDesc(m_gif, 0, 0, static_cast<int>(width), static_cast<int>(height), false, local) != GIF_ERROR;
        GifFreeMapObject(local);
        if (!described) return false;
        m_line.resize(width);
        for (uint32_t row = 0; row < height; ++row) {
            UnpackIndices(picture.GetBits(height - 1 - row), picture.GetBpp(), width, m_line.data());
            for (GifPixelType& index : m_line) index = image.map[index];
            if (EGifPutLine(m_gif, m_line.data(), static_cast<int>(width)) == GIF_ERROR) return false;
        }
        return true;
    }

    CKitFile& m_file;
    CFrameSource& m_frames;
    bool m_localTables;
    CPicture m_shared;  // carries the global colour table's palette
    GifFileType* m_gif = nullptr;
    ColorMapObject* m_globalTable = nullptr;
    std::vector<GifPixelType> m_line;
};

// Every frame in order, each composed once from the one before.
class CGifFrames final : public CFrameDecoder {
public:
    explicit CGifFrames(CKitFile& file) : m_file(file) {}
    bool Decode(CPicture& picture) override {
        const bool ok = RunCodecStep(picture, [&] {
            if (!m_reader) m_reader = std::make_unique<CGifReader>(m_file, picture);
            m_reader->SetPicture(picture);
            return m_reader->ReadInOrder();
        });
        if (!ok) m_reader.reset();
        return ok;
    }

private:
    CKitFile& m_file;
    std::unique_ptr<CGifReader> m_reader;
};

class CGifCodec final : public CCodec {
public:
    int Format() const override { return FORMAT_GIF; }
    const char* Name() const override { return "GIF"; }
    const char* FilterName() const override { return "GIF files"; }
    const char* Patterns() const override { return "*.gif"; }
    const char* MimeTypes() const override { return "image/gif;"; }
    bool Recognise(const uint8_t* head, size_t size) const override {
        return size >= 6 && (std::memcmp(head, "GIF87a", 6) == 0 || std::memcmp(head, "GIF89a", 6) == 0);
    }
    bool Decode(CKitFile& file, CPicture& picture) const override {
        return RunCodecStep(picture, [&] {
            CGifReader reader(file, picture);
            return reader.Read();
        });
    }
    std::unique_ptr<CFrameDecoder> DecodeInOrder(CKitFile& file) const override {
        return std::make_unique<CGifFrames>(file);
    }
    KHeaderFacts ReadHeaderFacts(CKitFile& file, SPictureFacts& facts, std::string& error) const override {
        return RunFactsStep(error, [&](CPicture& picture) { return CGifReader(file, picture).ReadFacts(facts); });
    }
    bool CanEncode() const override { return true; }
    bool HoldsSeveralPictures() const override { return true; }
    bool Encode(CKitFile& file, CPicture& picture) const override {
        std::string error;
        const std::vector<CPicture*> single{&picture};
        CFrameList frames(single);
        if (Write(file, frames, false, error)) return true;
        picture.SetLastError(error);
        return false;
    }
    bool EncodeFrames(CKitFile& file, CFrameSource& frames, bool localColourTables, std::string& error) const override {
        return Write(file, frames, localColourTables, error);
    }

private:
    static bool Write(CKitFile& file, CFrameSource& frames, bool localTables, std::string& error) {
        return RunCodecStep(error, [&] {
            CGifWriter writer(file, frames, localTables);
            return writer.Write(error);
        });
    }
};

}  // namespace

const CCodec& GifCodec() {
    static const CGifCodec codec;
    return codec;
}
