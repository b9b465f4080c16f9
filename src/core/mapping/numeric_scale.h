#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/mapping/legend.h"
#include "core/mapping/mapping_settings.h"

namespace solvane {

// A numeric scale fitted to the values it maps: the limits (given or the data's), the
// transform and the centre, ready to place values between 0 and 1.
class NumericScale {
  public:
    // `values` are the finite values of the mapped nodes (missing ones left out); `name` is the
    // column's, for the messages. Fails with an Error naming the column when a log scale meets
    // zero or negative values or limits, or the lower limit is above the upper one.
    NumericScale(const MappingSettings& settings, std::span<const double> values,
                 const std::string& name);

    [[nodiscard]] double lower() const { return lower_; }
    [[nodiscard]] double upper() const { return upper_; }

    // Where a finite value goes, 0 at the lower limit to 1 at the upper one, clamped; with a
    // centre (diverging palettes), the centre goes to 0.5 and each side is stretched to its half.
    [[nodiscard]] double position(double value) const;
    // position() of each value, not-a-number for values that are not finite; a quantile scale
    // ranks them all in one sort instead of searching for each.
    [[nodiscard]] std::vector<double> positions(std::span<const double> values) const;

    // Round values along the scale for a colour bar or a size key (at most about `wanted`).
    [[nodiscard]] std::vector<LegendTick> ticks(int wanted = 5) const;

  private:
    [[nodiscard]] double transformed(double value) const;  // before the limits
    [[nodiscard]] double spread(double value) const;       // 0..1 without the centre
    [[nodiscard]] double centred(double spread) const;     // the centre put at 0.5

    ScaleTransform transform_;
    double lower_ = 0.0, upper_ = 0.0;
    double low_ = 0.0, high_ = 0.0;  // the limits transformed
    std::optional<double> centre_;   // as a spread position
    std::vector<double> sorted_;     // quantile scales: the values, clamped and sorted
};

}  // namespace solvane
