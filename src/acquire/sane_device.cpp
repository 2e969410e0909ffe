/*
 * Drives a scanner through the calls that CSaneLibrary has resolved, so the library must be loaded
 * first. Open obtains the device handle, the other methods work through it, and the destructor
 * closes it. Options are read afresh from the device, so changes made by SetNumber or SetText show
 * in the next list. Scan starts one page after another; for each, ReadPage collects the bytes and
 * PageToPicture turns them into a 24-bit picture. Cancel shares an atomic flag with the scan.
 */
#include "acquire/sane_device.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

constexpr const char* kSourceOption = "source";
// Looked for inside the lower-cased source name, so both "ADF Duplex" and "Automatic Document
// Feeder" match.
constexpr const char* kFeederWords[] = {"adf", "feeder"};
constexpr const char* kFeederEmptyText = "The document feeder is empty.";
constexpr const char* kUnsupportedText = "The scanner delivers its pictures in a form the program cannot read.";
constexpr size_t kReadBlock = 64 * 1024;

std::string Lower(std::string text) {
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
    // plain char above 127 may have.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// A fixed-point word carries 16 fraction bits, so 98304 is 1.5; other types are taken as whole
// numbers.
double ToNumber(SANE_Value_Type type, SANE_Word word) { return type == SANE_TYPE_FIXED ? SANE_UNFIX(word) : word; }

SANE_Word ToWord(SANE_Value_Type type, double value) {
    // The cast alone would cut towards zero, so half is added first: 2.5 becomes 3 and -2.5
    // becomes -3.
    return type == SANE_TYPE_FIXED ? SANE_FIX(value) : SANE_Word(value < 0 ? value - 0.5 : value + 0.5);
}

// A sample of the page's bytes as 0-255: depth 1 is black for 1, 16-bit samples are in host order.
uint8_t Sample(const uint8_t* line, int depth, int index) {
    switch (depth) {
    // The first sample is in the highest bit: index 10 is bit 5 of byte 1.
    case 1: return (line[index / 8] >> (7 - index % 8)) & 1 ? 0 : 255;
    case 16: {
        uint16_t value;
        // Copied because the address may not be aligned for a 16-bit read. Only the high byte is
        // kept, so 0xABCD gives 0xAB.
        std::memcpy(&value, line + index * 2, 2);
        return uint8_t(value >> 8);
    }
    default: return line[index];
    }
}

std::unique_ptr<CPicture> PageToPicture(const SANE_Parameters& parameters, const std::vector<uint8_t>& bytes) {
    // Also keeps the division below from dividing by zero.
    if (parameters.bytes_per_line <= 0 || parameters.pixels_per_line <= 0) return nullptr;
    // The height comes from the bytes that arrived, since the device may not announce it. An
    // incomplete last line is dropped: 2500 bytes at 1000 a line make 2 lines.
    const int lines = int(bytes.size() / size_t(parameters.bytes_per_line));
    if (lines < 1) return nullptr;
    const bool colour = parameters.format == SANE_FRAME_RGB;
    auto picture = std::make_unique<CPicture>(uint32_t(parameters.pixels_per_line), uint32_t(lines), 24);
    if (!picture->IsValid()) return nullptr;
    for (int row = 0; row < lines; ++row) {
        // Stepping by bytes_per_line skips any padding after the last pixel of a line.
        const uint8_t* line = bytes.data() + size_t(row) * size_t(parameters.bytes_per_line);
        // The kit counts rows from the bottom.
        uint8_t* bgr = picture->GetBits(uint32_t(lines - 1 - row));
        for (int x = 0; x < parameters.pixels_per_line; ++x, bgr += 3) {
            if (colour) {
                // The device sends red, green, blue, while the picture stores blue first.
                bgr[2] = Sample(line, parameters.depth, x * 3);
                bgr[1] = Sample(line, parameters.depth, x * 3 + 1);
                bgr[0] = Sample(line, parameters.depth, x * 3 + 2);
            } else {
                bgr[0] = bgr[1] = bgr[2] = Sample(line, parameters.depth, x);
            }
        }
    }
    return picture;
}

}  // namespace

std::vector<SSaneDeviceInfo> ListSaneDevices(CSaneLibrary& library) {
    const SANE_Device** devices = nullptr;
    std::vector<SSaneDeviceInfo> list;
    if (library.get_devices(&devices, SANE_FALSE) != SANE_STATUS_GOOD || !devices) return list;
    // The array ends with a null pointer. The strings are copied because the library's list is
    // valid only until the next such call.
    for (const SANE_Device** device = devices; *device; ++device)
        list.push_back({(*device)->name ? (*device)->name : "", (*device)->vendor ? (*device)->vendor : "",
                        (*device)->model ? (*device)->model : ""});
    return list;
}

std::unique_ptr<CSaneDevice> CSaneDevice::Open(CSaneLibrary& library, const std::string& name, std::string& error) {
    SANE_Handle handle = nullptr;
    const SANE_Status status = library.open(name.c_str(), &handle);
    if (status != SANE_STATUS_GOOD) {
        error = "Cannot open the scanner " + name + ": " + library.strstatus(status);
        return nullptr;
    }
    // The constructor is private, so std::make_unique cannot be used here.
    return std::unique_ptr<CSaneDevice>(new CSaneDevice(library, handle));
}

// The device holds only a reference to the library, which must therefore outlive it.
CSaneDevice::~CSaneDevice() { m_library.close(m_handle); }

std::vector<SSaneOption> CSaneDevice::Options() const {
    std::vector<SSaneOption> options;
    // Option 0 is the number of options.
    for (int index = 1;; ++index) {
        const SANE_Option_Descriptor* descriptor = m_library.get_option_descriptor(m_handle, index);
        // An index past the last option yields no descriptor, so the count in option 0 need not be
        // read.
        if (!descriptor) break;
        // A numeric option larger than one word is an array and is left out. For a string, size is
        // the length of its buffer, so it counts as a single value.
        const bool single = descriptor->type == SANE_TYPE_STRING || descriptor->size == sizeof(SANE_Word);
        // Types after SANE_TYPE_STRING are buttons and groups, which hold no value.
        if (!SANE_OPTION_IS_ACTIVE(descriptor->cap) || !SANE_OPTION_IS_SETTABLE(descriptor->cap) || !single ||
            descriptor->type > SANE_TYPE_STRING || !descriptor->name)
            continue;
        SSaneOption option;
        option.index = index;
        option.name = descriptor->name;
        option.title = descriptor->title ? descriptor->title : descriptor->name;
        option.type = descriptor->type;
        option.unit = descriptor->unit;
        option.advanced = descriptor->cap & SANE_CAP_ADVANCED;
        if (descriptor->constraint_type == SANE_CONSTRAINT_STRING_LIST)
            for (const SANE_String_Const* text = descriptor->constraint.string_list; *text; ++text)
                option.texts.push_back(*text);
        // Element 0 of a word list is the number of values after it, so the loop starts at 1 and
        // includes that number.
        if (descriptor->constraint_type == SANE_CONSTRAINT_WORD_LIST)
            for (int i = 1; i <= descriptor->constraint.word_list[0]; ++i)
                option.numbers.push_back(ToNumber(descriptor->type, descriptor->constraint.word_list[i]));
        if (descriptor->constraint_type == SANE_CONSTRAINT_RANGE) {
            option.ranged = true;
            option.minimum = ToNumber(descriptor->type, descriptor->constraint.range->min);
            option.maximum = ToNumber(descriptor->type, descriptor->constraint.range->max);
            option.step = ToNumber(descriptor->type, descriptor->constraint.range->quant);
        }
        if (descriptor->type == SANE_TYPE_STRING) {
            // The extra zero byte keeps the text terminated even if the device fills the whole
            // size: a size of 32 gets 33 bytes.
            std::vector<char> text(size_t(std::max(descriptor->size, 1)) + 1, '\0');
            if (m_library.control_option(m_handle, index, SANE_ACTION_GET_VALUE, text.data(), nullptr) ==
                SANE_STATUS_GOOD)
                option.text = text.data();
        } else {
            SANE_Word word = 0;
            // When the value cannot be read, the option is still listed, with its number left at
            // 0.
            if (m_library.control_option(m_handle, index, SANE_ACTION_GET_VALUE, &word, nullptr) == SANE_STATUS_GOOD)
                option.number = ToNumber(descriptor->type, word);
        }
        options.push_back(std::move(option));
    }
    return options;
}

bool CSaneDevice::SetNumber(const SSaneOption& option, double value, bool& reload) {
    SANE_Word word = ToWord(option.type, value);
    SANE_Int info = 0;
    const bool set =
        m_library.control_option(m_handle, option.index, SANE_ACTION_SET_VALUE, &word, &info) == SANE_STATUS_GOOD;
    // After a true reload, options fetched earlier may be out of date, and Options has to be
    // called again.
    reload = set && (info & SANE_INFO_RELOAD_OPTIONS);
    return set;
}

bool CSaneDevice::SetText(const SSaneOption& option, const std::string& value, bool& reload) {
    // The device may read the option's whole size from the buffer.
    const SANE_Option_Descriptor* descriptor = m_library.get_option_descriptor(m_handle, option.index);
    if (!descriptor) return false;
    // Takes the larger of the option's size and the text with its terminator: for a size of 32, a
    // 4-character text gets 32 bytes and a 40-character one 41.
    std::vector<char> text(std::max(size_t(std::max(descriptor->size, 0)), value.size() + 1), '\0');
    std::copy(value.begin(), value.end(), text.begin());
    SANE_Int info = 0;
    const bool set =
        m_library.control_option(m_handle, option.index, SANE_ACTION_SET_VALUE, text.data(), &info) == SANE_STATUS_GOOD;
    reload = set && (info & SANE_INFO_RELOAD_OPTIONS);
    return set;
}

bool CSaneDevice::FeedsDocuments() const {
    // Asks the device for its current options, so the answer follows the source set last.
    for (const SSaneOption& option : Options()) {
        if (option.name != kSourceOption) continue;
        const std::string source = Lower(option.text);
        for (const char* word : kFeederWords)
            if (source.find(word) != std::string::npos) return true;
    }
    return false;
}

void CSaneDevice::Cancel() {
    // Set before the device is told, so that the flag is already true when a read on the worker
    // thread returns because of the cancel.
    m_cancelled = true;
    m_library.cancel(m_handle);
}

std::string CSaneDevice::Scan(std::atomic<int>& percent, const std::function<void(std::unique_ptr<CPicture>)>& onPage) {
    // Clears the flag of an earlier cancelled scan, so that the same device can scan again.
    m_cancelled = false;
    const bool feeder = FeedsDocuments();
    std::string error;
    for (int pages = 0; !m_cancelled; ++pages) {
        percent = 0;
        const SANE_Status started = m_library.start(m_handle);
        // Running out of sheets after at least one page is the normal end of a batch; on the first
        // page it is reported as an empty feeder.
        if (started == SANE_STATUS_NO_DOCS && pages > 0) break;
        if (started != SANE_STATUS_GOOD) {
            if (started == SANE_STATUS_NO_DOCS) error = kFeederEmptyText;
            else if (started != SANE_STATUS_CANCELLED) error = m_library.strstatus(started);
            break;
        }
        std::unique_ptr<CPicture> page;
        const SANE_Status read = ReadPage(percent, page, error);
        // Pages already given to onPage stay with the caller when a later one fails.
        if (read != SANE_STATUS_GOOD) break;
        onPage(std::move(page));
        // A source other than a feeder would scan the same sheet again.
        if (!feeder) break;
    }
    // Ends the batch and readies the device for the next one.
    m_library.cancel(m_handle);
    // A cancel can make a call fail with a message of its own, which is dropped here.
    return m_cancelled ? std::string() : error;
}

SANE_Status CSaneDevice::ReadPage(std::atomic<int>& percent, std::unique_ptr<CPicture>& page, std::string& error) {
    SANE_Parameters parameters{};
    SANE_Status status = m_library.get_parameters(m_handle, &parameters);
    // Accepts only pages that come as one grey or RGB frame. Colour sent as separate red, green
    // and blue frames is refused, as are other sample depths.
    if (status == SANE_STATUS_GOOD &&
        (!parameters.last_frame || (parameters.format != SANE_FRAME_GRAY && parameters.format != SANE_FRAME_RGB) ||
         (parameters.depth != 1 && parameters.depth != 8 && parameters.depth != 16)))
        status = SANE_STATUS_UNSUPPORTED;
    if (status != SANE_STATUS_GOOD) {
        error = status == SANE_STATUS_UNSUPPORTED ? kUnsupportedText : m_library.strstatus(status);
        return status;
    }
    // The line count may be unknown; expected is then 0, nothing is reserved, and percent stays at
    // the 0 set by Scan.
    const size_t expected =
        parameters.lines > 0 ? size_t(parameters.lines) * size_t(parameters.bytes_per_line) : size_t(0);
    std::vector<uint8_t> bytes;
    bytes.reserve(expected);
    std::vector<uint8_t> block(kReadBlock);
    for (;;) {
        SANE_Int length = 0;
        status = m_library.read(m_handle, block.data(), SANE_Int(block.size()), &length);
        if (status != SANE_STATUS_GOOD) break;
        // A read may deliver less than a full block, so only length bytes are taken.
        bytes.insert(bytes.end(), block.begin(), block.begin() + length);
        // Capped because more bytes than announced may arrive; 250000 of 1000000 gives 25.
        if (expected) percent = int(std::min<size_t>(100, bytes.size() * 100 / expected));
    }
    // A device may end a cancelled page as if it were complete.
    if (m_cancelled) return SANE_STATUS_CANCELLED;
    // End of file is the normal end of a page; a cancelled status passes on without an error text.
    if (status != SANE_STATUS_EOF) {
        if (status != SANE_STATUS_CANCELLED) error = m_library.strstatus(status);
        return status;
    }
    page = PageToPicture(parameters, bytes);
    if (!page) {
        error = kUnsupportedText;
        return SANE_STATUS_INVAL;
    }
    return SANE_STATUS_GOOD;
}
