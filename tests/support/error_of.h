#pragma once

#include <functional>
#include <string>

#include "core/base/error.h"

namespace solvane::test {

// The message of the Error `run` throws, exactly as the user reads it; "no error" when it
// throws none. Any other exception fails the test by escaping.
inline std::string error_of(const std::function<void()>& run) {
    try {
        run();
    } catch (const Error& error) {
        return error.what();
    }
    return "no error";
}

}  // namespace solvane::test
