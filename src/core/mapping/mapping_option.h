#pragma once

#include <optional>
#include <string_view>

#include "core/mapping/mapping_settings.h"

namespace solvane {

// A column by the name a user types: a record field, else a derived column ("depth"), else an
// extra column of that name; nothing when no node has it.
[[nodiscard]] std::optional<ColumnRef> resolve_column(const NodeList& nodes, std::string_view name);

// A mapping from its command-line form, for headless imports and renders:
//   COLUMN[:OPTION]...
// with options linear | log | sqrt | quantile, numeric | categorical, a palette name (viridis,
// cividis, magma, greys, blue_white_red, okabe_ito), min=V, max=V, centre=V, top=N and, for
// sizes, size=MIN..MAX. What is not given follows suggested_mapping for the column's type, as
// the Map panel does. "--map-size bytes:log:size=0.5..4" sizes by bytes on a log scale.
// Fails with an Error quoting the text for an unknown column or option or a value that is not
// a number.
[[nodiscard]] MappingSettings parse_mapping_option(const NodeList& nodes, MapTarget target,
                                                   std::string_view text);

}  // namespace solvane
