#pragma once

// The topology-scale control's logarithmic slider, shared by the inspector and the Glyph
// Composer: 100 steps per decade from 0.0001 to 100.

namespace solvane {

inline constexpr double TOPO_SCALE_MIN = 0.0001;
inline constexpr double TOPO_SCALE_MAX = 100.0;
inline constexpr int TOPO_SCALE_STEPS_PER_DECADE = 100;
inline constexpr int TOPO_SCALE_SLIDER_MAX = 600;  // six decades

[[nodiscard]] int topo_scale_to_slider(double value);
// Decade ticks give the clean power of ten, so a drag onto a tick stores exactly 1.0.
[[nodiscard]] double slider_to_topo_scale(int position);

}  // namespace solvane
