#pragma once
// A SANE device: its options as the scan dialog shows them, and scanning its pages into pictures.
// Scan runs on a worker thread; Cancel may be called from the interface thread meanwhile.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "acquire/sane_library.h"
#include "kit/picture.h"

struct SSaneDeviceInfo {
    std::string name;
    std::string vendor;
    std::string model;
};

// The devices the library finds; empty when there are none.
std::vector<SSaneDeviceInfo> ListSaneDevices(CSaneLibrary& library);

// One single-valued option that can be set (a switch, a number or a text) with its choices.
struct SSaneOption {
    int index = 0;
    std::string name;
    std::string title;
    SANE_Value_Type type = SANE_TYPE_INT;
    SANE_Unit unit = SANE_UNIT_NONE;
    bool advanced = false;
    std::vector<std::string> texts;  // the choices of a text option, if limited
    std::vector<double> numbers;     // the choices of a number option, if listed
    bool ranged = false;
    double minimum = 0, maximum = 0, step = 0;
    std::string text;   // the current value of a text option
    double number = 0;  // the current value of a switch or number option
};

class CSaneDevice {
public:
    // nullptr with the reason in error when the device cannot be opened.
    static std::unique_ptr<CSaneDevice> Open(CSaneLibrary& library, const std::string& name, std::string& error);
    ~CSaneDevice();
    CSaneDevice(const CSaneDevice&) = delete;
    CSaneDevice& operator=(const CSaneDevice&) = delete;

    std::vector<SSaneOption> Options() const;
    // Sets a number (switches 0 or 1) or a text; false when the device refuses it. reload: the
    // value changed which options there are or what they allow.
    bool SetNumber(const SSaneOption& option, double value, bool& reload);
    bool SetText(const SSaneOption& option, const std::string& value, bool& reload);
    // True when the chosen source is a document feeder: scanning goes on until it is empty.
    bool FeedsDocuments() const;

    // Scans one page, or every page in the feeder, giving each picture to onPage as it is read.
    // percent follows the page being read. Empty text when it ended well or was cancelled, else why not.
    std::string Scan(std::atomic<int>& percent, const std::function<void(std::unique_ptr<CPicture>)>& onPage);
    // Stops a running scan; Scan returns soon after.
    void Cancel();
    bool WasCancelled() const { return m_cancelled; }

private:
    CSaneDevice(CSaneLibrary& library, SANE_Handle handle) : m_library(library), m_handle(handle) {}
    // Reads the page sane_start began; SANE_STATUS_GOOD with the picture in page.
    SANE_Status ReadPage(std::atomic<int>& percent, std::unique_ptr<CPicture>& page, std::string& error);

    CSaneLibrary& m_library;
    SANE_Handle m_handle;
    std::atomic<bool> m_cancelled{false};
};
