#pragma once
// Helpers shared by the test programs.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

// Path of a public test picture; the test is skipped when the collection is not on this machine.
inline std::string TestPicture(const std::string& relative) {
    const std::filesystem::path path = std::filesystem::path(KESTRIX_TESTDATA) / relative;
    return path.string();
}

#define REQUIRE_TESTDATA()                                                     \
    do {                                                                       \
        if (!std::filesystem::exists(KESTRIX_TESTDATA))                        \
            GTEST_SKIP() << "test pictures not found at " << KESTRIX_TESTDATA; \
    } while (0)

// A fresh empty folder under the system's temporary folder, removed when it goes.
class CTempFolder {
public:
    CTempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kestrix-test-XXXXXX").string();
        m_path = mkdtemp(pattern.data());
    }
    ~CTempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    CTempFolder(const CTempFolder&) = delete;
    CTempFolder& operator=(const CTempFolder&) = delete;
    std::string operator/(const std::string& name) const { return (m_path / name).string(); }
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};
