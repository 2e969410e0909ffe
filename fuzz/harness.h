#pragma once
// A harness takes arbitrary bytes. In a fuzzer program it is the fuzzer's entry point; in the one
// replay program of the test suite every harness is registered under its format's name.
#include <cstddef>
#include <cstdint>

using HarnessFunction = int (*)(const uint8_t* data, size_t size);
bool RegisterHarness(const char* format, HarnessFunction harness);

#ifdef KESTRIX_FUZZER
#define KESTRIX_HARNESS(format) extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
#else
#define KESTRIX_HARNESS(format)                                                         \
    static int Harness(const uint8_t* data, size_t size);                               \
    [[maybe_unused]] static const bool kRegistered = RegisterHarness(#format, Harness); \
    static int Harness(const uint8_t* data, size_t size)
#endif
