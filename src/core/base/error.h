#pragma once

#include <stdexcept>
#include <string>

namespace solvane {

// Every failure the core reports. The message is written for the user who reads it in the
// status bar or a message box: it names the file, line or value at fault.
class Error : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace solvane
