#pragma once

namespace solvane {

// The product name and release (year.month.day, no leading zeros), shown by --version, the
// environment report and the Qt application object.
inline constexpr char PRODUCT_NAME[] = "Solvane";
inline constexpr char PRODUCT_VERSION[] = "2026.8.6";

}  // namespace solvane
