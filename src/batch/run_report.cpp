/*
 * Turns the outcome of each input into one JSON line and appends it to a file that several threads
 * may share. Add builds the line with ReportLine and JsonString before it takes the lock, then
 * writes it in one call under the lock, which also guards m_failed. The constructor opens the
 * descriptor and the destructor closes it, so it lives as long as the object.
 */
#include "batch/run_report.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "batch/command_line.h"

namespace {

const char* StatusName(InputStatus status) {
    switch (status) {
    case InputStatus::Ok: return "ok";
    case InputStatus::Failed: return "failed";
    case InputStatus::Skipped: return "skipped";
    }
    // Reached only by a value outside the enumerators, since each named one returns above.
    return "failed";
}

// The length of the valid UTF-8 sequence at text[at], 0 when the byte there does not start one
// (overlong forms, surrogates and code points above U+10FFFF are not valid).
size_t Utf8SequenceLength(const std::string& text, size_t at) {
    const auto byte = [&](size_t n) { return static_cast<unsigned char>(text[at + n]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return 1;
    size_t length;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // E0 followed by 80 to 9F would spell a value below U+0800, which fits in two bytes; ED
        // followed by A0 to BF would spell a surrogate.
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (at + length > text.size() || byte(1) < low || byte(1) > high) return 0;
    for (size_t n = 2; n < length; ++n)
        if (byte(n) < 0x80 || byte(n) > 0xBF) return 0;
    return length;
}

void AppendEscape(std::string& out, unsigned value) {
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\u%04x", value);
    out += escape;
}

}  // namespace

std::string JsonString(const std::string& bytes) {
    std::string out = "\"";
    for (size_t at = 0; at < bytes.size();) {
        const unsigned char c = static_cast<unsigned char>(bytes[at]);
        const size_t length = Utf8SequenceLength(bytes, at);
        if (length == 0) {
            // Bytes below 0x80 have length 1, so only 80 to FF get here and the result lies in
            // DC80 to DCFF.
            AppendEscape(out, 0xDC00u + c);
            ++at;
        } else if (length > 1) {
            out.append(bytes, at, length);
            at += length;
        } else {
            if (c == '"') out += "\\\"";
            else if (c == '\\') out += "\\\\";
            else if (c == '\n') out += "\\n";
            else if (c == '\t') out += "\\t";
            else if (c < 0x20 || c == 0x7F) AppendEscape(out, c);
            else out += static_cast<char>(c);
            ++at;
        }
    }
    return out + "\"";
}

std::string ReportLine(const SInputOutcome& outcome) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.3f", outcome.seconds);
    // An empty error becomes a bare null, not an empty string.
    return "{\"path\":" + JsonString(outcome.path) + ",\"output\":" + JsonString(outcome.output) + ",\"status\":\"" +
           StatusName(outcome.status) + "\",\"error\":" + (outcome.error.empty() ? "null" : JsonString(outcome.error)) +
           ",\"seconds\":" + seconds + "}\n";
}

CRunReport::CRunReport(const std::string& path) : m_path(path) {
    // O_APPEND puts each write at the file's current end, which keeps the lines of earlier runs.
    m_file = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (m_file < 0) throw CUsageError("--report: cannot open " + path + ": " + std::strerror(errno));
}

CRunReport::~CRunReport() {
    if (m_file >= 0) ::close(m_file);
}

bool CRunReport::Failed() const {
    std::lock_guard lock(m_lock);
    return m_failed;
}

void CRunReport::Add(const SInputOutcome& outcome) {
    const std::string line = ReportLine(outcome);
    std::lock_guard lock(m_lock);
    const ssize_t written = ::write(m_file, line.data(), line.size());
    // After a failure later lines are still tried, but m_failed stays set even if they succeed.
    if (written == static_cast<ssize_t>(line.size()) || m_failed) return;
    // A short write (a full disk) leaves a broken last line; say so once, and the run goes on.
    std::fprintf(stderr, "%s: --report: cannot write to %s: %s\n", kProgramName, m_path.c_str(),
                 written < 0 ? std::strerror(errno) : "short write");
    m_failed = true;
}
