#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace solvane {

// The solvane-hyperglyph command line: `batch`, `rate` and `top`. Writes results to `out` and
// usage errors and failures to `err`. Returns the exit code: 0 success, 1 the work failed,
// 2 bad arguments.
[[nodiscard]] int run_hyperglyph_tool(const std::vector<std::string>& args, std::ostream& out,
                                      std::ostream& err);

}  // namespace solvane
