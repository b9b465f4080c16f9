/*
 * Reads a mapping written as text, a column name followed by options separated by colons, into
 * MappingSettings. parse_mapping_option resolves the column, starts from the settings suggested
 * for its type, and lets each option overwrite them from left to right, so a later option wins
 * over an earlier one. Anything it cannot read ends in an Error that quotes the whole text.
 */
#include "core/mapping/mapping_option.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/base/error.h"
#include "core/base/numeric.h"
#include "core/records/node_columns.h"

namespace solvane {

namespace {

// Gives at least one part, even for empty text, so callers may use front(). Neighbouring
// separators give an empty part: "a::b" becomes "a", "" and "b".
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

template <std::size_t N>
std::optional<std::size_t> index_in(const std::array<std::string_view, N>& names,
                                    std::string_view name) {
    const auto it = std::find(names.begin(), names.end(), name);
    if (it == names.end()) return std::nullopt;
    return static_cast<std::size_t>(it - names.begin());
}

}  // namespace

// Fields come before derived columns and those before extra ones, so an extra column named "depth"
// cannot be reached by its bare name.
std::optional<ColumnRef> resolve_column(const NodeList& nodes, std::string_view name) {
    if (name.empty()) return std::nullopt;
    if (find_node_field(name) != nullptr) return field_column(name);
    if (const auto derived = derived_column_named(name)) return derived_column(*derived);
    for (const NodePtr& node : nodes)
        if (node->extras.contains(name)) return extra_column(name);
    return std::nullopt;
}

MappingSettings parse_mapping_option(const NodeList& nodes, MapTarget target,
                                     std::string_view text) {
    const std::string quoted = "\"" + std::string(text) + "\"";
    const std::vector<std::string_view> parts = split(text, ':');
    const std::optional<ColumnRef> column = resolve_column(nodes, parts.front());
    if (!column)
        throw Error("No column \"" + std::string(parts.front()) + "\" to map in " + quoted + ".");
    ColumnInfo info{*column};
    // resolve_column can find an extra column that list_columns leaves out, such as a saved
    // mapping in the World row. In that case info keeps its defaults.
    for (const ColumnInfo& listed : list_columns(nodes))
        if (listed.column == *column) info = listed;
    MappingSettings settings = suggested_mapping(info, target);

    const auto number = [&](std::string_view value) {
        const std::optional<double> parsed = parse_real(value);
        // parse_real also reads "nan" and "inf", which are no use as a limit or a size.
        if (!parsed || !std::isfinite(*parsed))
            throw Error("\"" + std::string(value) + "\" is not a number in " + quoted + ".");
        return *parsed;
    };
    bool palette_given = false;
    for (std::size_t i = 1; i < parts.size(); ++i) {
        const std::string_view option = parts[i];
        const std::size_t equals = option.find('=');
        // Without an equals sign this is the whole option, as substr accepts npos as a length.
        const std::string_view key = option.substr(0, equals);
        const std::string_view value =
            equals == std::string_view::npos ? std::string_view() : option.substr(equals + 1);
        if (equals == std::string_view::npos) {
            if (const auto transform = index_in(SCALE_TRANSFORM_NAMES, option)) {
                settings.transform = static_cast<ScaleTransform>(*transform);
                // A transform applies to numeric scales, so naming one also selects that kind,
                // even where a categorical mapping was suggested.
                settings.kind = ScaleKind::Numeric;
            } else if (const auto kind = index_in(SCALE_KIND_NAMES, option)) {
                settings.kind = static_cast<ScaleKind>(*kind);
            } else if (const auto palette = palette_named(option)) {
                settings.palette = *palette;
                palette_given = true;
            } else {
                throw Error("Unknown mapping option \"" + std::string(option) + "\" in " + quoted +
                            ".");
            }
        } else if (key == "min") {
            settings.lower = number(value);
        } else if (key == "max") {
            settings.upper = number(value);
        } else if (key == "centre") {
            settings.centre = number(value);
        } else if (key == "top") {
            const double top = number(value);
            // Both "0" and "2.5" are refused here, before the conversion to an unsigned count.
            if (top < 1 || !is_whole(top))
                throw Error("\"" + std::string(value) + "\" is not a count in " + quoted + ".");
            settings.top_categories = static_cast<std::size_t>(top);
        } else if (key == "size") {
            // The first pair of dots divides the range: "0.5..3" gives 0.5 and 3, and "1...5"
            // gives 1 and .5. Both ends are required, since number refuses empty text.
            const std::size_t dots = value.find("..");
            if (dots == std::string_view::npos)
                throw Error("A size range is written MIN..MAX in " + quoted + ".");
            settings.size_min = number(value.substr(0, dots));
            settings.size_max = number(value.substr(dots + 2));
        } else {
            throw Error("Unknown mapping option \"" + std::string(key) + "\" in " + quoted + ".");
        }
    }
    // A scale kind chosen without a palette takes the one that fits it.
    if (!palette_given)
        settings.palette =
            settings.kind == ScaleKind::Numeric ? Palette::Viridis : Palette::OkabeIto;
    return settings;
}

}  // namespace solvane
