#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/base/random.h"

namespace solvane {

// `n` level hues in [0, 1) for a palette scheme (one of PALETTE_SCHEMES). The base hue is always
// drawn, one real, even when the scheme ignores it; an unknown scheme repeats the base.
[[nodiscard]] std::vector<double> make_palette(std::string_view scheme, std::int64_t n,
                                               Random& rng);

}  // namespace solvane
