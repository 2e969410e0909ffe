#pragma once
#include <stdexcept>

// A command line that cannot be run; main reports it and ends with exit code 2.
class CUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
