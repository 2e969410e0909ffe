#pragma once
// The report of a run for a job runner: one JSON line per input (path, output, status, error,
// seconds), appended as each input ends, so that a killed run leaves only whole lines and a re-run
// adds to the same file.
#include <mutex>
#include <string>

enum class InputStatus { Ok, Failed, Skipped };

struct SInputOutcome {
    std::string path;
    std::string output;
    InputStatus status = InputStatus::Ok;
    std::string error;  // empty when there is none
    double seconds = 0;
};

// A JSON string of arbitrary bytes: valid UTF-8 stays as it is, and each byte that is not part of
// valid UTF-8 becomes the lone surrogate \udcXX (XX the byte), the convention that lets a reader
// restore the exact bytes (Python: os.fsencode).
std::string JsonString(const std::string& bytes);
std::string ReportLine(const SInputOutcome& outcome);

class CRunReport {
public:
    // Opens path for appending; throws CUsageError when it cannot.
    explicit CRunReport(const std::string& path);
    ~CRunReport();
    CRunReport(const CRunReport&) = delete;
    CRunReport& operator=(const CRunReport&) = delete;

    // Safe from several threads; each line goes out in one write.
    void Add(const SInputOutcome& outcome);
    // A line could not be written.
    bool Failed() const;

private:
    mutable std::mutex m_lock;
    std::string m_path;
    int m_file = -1;
    bool m_failed = false;
};
