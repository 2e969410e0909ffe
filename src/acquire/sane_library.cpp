/*
 * Loads the scanner library at run time and fills the function pointers that callers use. Load
 * opens the library, resolves the symbols and initialises it, and must have succeeded before a
 * pointer is called. The handle and the initialised flag are kept separately, so the destructor
 * undoes only the steps that were completed.
 */
#include "acquire/sane_library.h"

#include <dlfcn.h>

namespace {
template <typename Function>
bool Resolve(void* handle, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(handle, name));
    return function != nullptr;
}
}  // namespace

CSaneLibrary::CSaneLibrary(std::string libraryName) : m_name(std::move(libraryName)) {}

CSaneLibrary::~CSaneLibrary() {
    // Must come before dlclose, which may unmap the code m_exit points to.
    if (m_initialised) m_exit();
    if (m_handle) dlclose(m_handle);
}

bool CSaneLibrary::Load() {
    if (m_initialised) return true;
    // A handle kept from an earlier failed attempt is reused instead of being opened again.
    if (!m_handle) m_handle = dlopen(m_name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle) return false;
    decltype(&::sane_init) init = nullptr;
    // The chain stops at the first missing symbol, leaving the later pointers null.
    const bool resolved = Resolve(m_handle, "sane_init", init) && Resolve(m_handle, "sane_exit", m_exit) &&
                          Resolve(m_handle, "sane_get_devices", get_devices) && Resolve(m_handle, "sane_open", open) &&
                          Resolve(m_handle, "sane_close", close) &&
                          Resolve(m_handle, "sane_get_option_descriptor", get_option_descriptor) &&
                          Resolve(m_handle, "sane_control_option", control_option) &&
                          Resolve(m_handle, "sane_get_parameters", get_parameters) &&
                          Resolve(m_handle, "sane_start", start) && Resolve(m_handle, "sane_read", read) &&
                          Resolve(m_handle, "sane_cancel", cancel) && Resolve(m_handle, "sane_strstatus", strstatus);
    if (!resolved) return false;
    SANE_Int version = 0;
    m_initialised = init(&version, nullptr) == SANE_STATUS_GOOD;
    return m_initialised;
}
