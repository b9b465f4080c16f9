/*
 * Converts topology scales to slider positions and back by base-ten logarithm: 0.0001 is 0, 1.0 is
 * 400.
 */
#include "gl/common/topo_scale_ui.h"

#include <algorithm>
#include <cmath>

namespace solvane {

int topo_scale_to_slider(double value) {
    // NaN fails this comparison too, so it gives 0 and never reaches the cast.
    if (!(value > TOPO_SCALE_MIN)) return 0;
    // nearbyint rounds exact halves to even under the default rounding mode.
    const double position = std::nearbyint((std::log10(value) + 4.0) * TOPO_SCALE_STEPS_PER_DECADE);
    return static_cast<int>(std::clamp(position, 0.0, double(TOPO_SCALE_SLIDER_MAX)));
}

// Position 450 gives the exponent 0.5, about 3.162.
double slider_to_topo_scale(int position) {
    const double exponent = -4.0 + double(position) / TOPO_SCALE_STEPS_PER_DECADE;
    if (position % TOPO_SCALE_STEPS_PER_DECADE == 0) return std::pow(10.0, std::round(exponent));
    return std::pow(10.0, exponent);
}

}  // namespace solvane
