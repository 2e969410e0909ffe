#pragma once
// Runs the real kestrix-batch in a fresh folder, for the end-to-end tests.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "kit/codecs/picture_files.h"
#include "kit/picture.h"
#include "test_support.h"

struct SRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// A limit on a child's address space leaves no room for AddressSanitizer's shadow memory, so the
// tests that bound memory that way run only in builds without it.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSpaceCanBeLimited = false;
#else
inline constexpr bool kAddressSpaceCanBeLimited = true;
#endif

inline std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

class BatchProgram : public testing::Test {
protected:
    // input: a file for the program's standard input, none for the test's own; shell: commands run
    // first in the program's shell (limits), which ends with the program's own prefix ("exec ", "timeout 60 ").
    SRun Run(const std::vector<std::string>& args, const std::string& input = {}, const std::string& shell = {}) {
        std::string command = shell + Quoted(KESTRIX_BATCH_PROGRAM);
        for (const std::string& arg : args) command += " " + Quoted(arg);
        if (!input.empty()) command += " <" + Quoted(input);
        command += " >" + Quoted(m_folder / "stdout.txt") + " 2>" + Quoted(m_folder / "stderr.txt");
        const int status = std::system(command.c_str());
        SRun run;
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.out = ReadFile(m_folder / "stdout.txt");
        run.err = ReadFile(m_folder / "stderr.txt");
        return run;
    }

    // A 24-bit picture whose pixel (x, y) is (10x, 20y, 200), saved as PNG.
    std::string Fixture(const std::string& name, uint32_t width, uint32_t height) {
        CPicture picture(width, height, 24);
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x)
                picture.SetPixelColor(x, y, RGB(static_cast<uint8_t>(10 * x), static_cast<uint8_t>(20 * y), 200));
        const std::string path = m_folder / name;
        EXPECT_TRUE(SavePicture(picture, path, FORMAT_PNG));
        return path;
    }

    std::string Path(const std::string& name) const { return m_folder / name; }

    CTempFolder m_folder;
};
