#pragma once
// The scanner library (SANE), loaded when first needed so that the program starts on machines
// without it. Only the calls the program makes are resolved.
#include <sane/sane.h>

#include <string>

class CSaneLibrary {
public:
    // The library's versioned name; tests load another name to see the missing-library path.
    static constexpr const char* kLibraryName = "libsane.so.1";

    explicit CSaneLibrary(std::string libraryName = kLibraryName);
    ~CSaneLibrary();
    CSaneLibrary(const CSaneLibrary&) = delete;
    CSaneLibrary& operator=(const CSaneLibrary&) = delete;

    // Loads and initialises the library at the first call; false when it is not there.
    bool Load();

    decltype(&::sane_get_devices) get_devices = nullptr;
    decltype(&::sane_open) open = nullptr;
    decltype(&::sane_close) close = nullptr;
    decltype(&::sane_get_option_descriptor) get_option_descriptor = nullptr;
    decltype(&::sane_control_option) control_option = nullptr;
    decltype(&::sane_get_parameters) get_parameters = nullptr;
    decltype(&::sane_start) start = nullptr;
    decltype(&::sane_read) read = nullptr;
    decltype(&::sane_cancel) cancel = nullptr;
    decltype(&::sane_strstatus) strstatus = nullptr;

private:
    std::string m_name;
    void* m_handle = nullptr;
    decltype(&::sane_exit) m_exit = nullptr;
    bool m_initialised = false;
};
