/*
 * Turns mapping settings into compact JSON and back, and keeps that text in a World row's extras
 * under the key of its target. Both store_mapping, which changes the node at once, and
 * add_store_edit, which only records a before and an after, write through mapping_settings_json.
 * Reading goes from stored_mapping to parse_mapping_settings, where a value of the wrong type or
 * an unknown name ends in fail and so in an Error. Enums are saved by name, with the position in a
 * name array standing for the enum value.
 */
#include "core/mapping/mapping_store.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "core/base/error.h"

namespace solvane {

namespace {

using nlohmann::json;

// The order must follow the ColumnSource enumerators: name_of indexes by the enum value and
// enum_named casts the index found back to it.
constexpr std::array<std::string_view, 3> SOURCE_NAMES = {"field", "extra", "derived"};

// The value must be below N, as the index goes unchecked.
template <std::size_t N>
std::string name_of(const std::array<std::string_view, N>& names, auto value) {
    return std::string(names[static_cast<std::size_t>(value)]);
}

// Marked noreturn so that enum_named can end on it without returning a value.
[[noreturn]] void fail(std::string_view key, const std::string& why) {
    throw Error("The mapping saved in the World row's column \"" + std::string(key) +
                "\" cannot be read: " + why + ".");
}

// The match is exact, case included, and the index of the matching name becomes the enum value.
template <class Enum, std::size_t N>
Enum enum_named(const std::array<std::string_view, N>& names, const json& value,
                std::string_view what, std::string_view key) {
    if (!value.is_string()) fail(key, std::string(what) + " is not a name");
    const std::string text = value.get<std::string>();
    for (std::size_t i = 0; i < N; ++i)
        if (names[i] == text) return static_cast<Enum>(i);
    fail(key, "unknown " + std::string(what) + " \"" + text + "\"");
}

// Only an absent key takes the fallback. A key that is present must hold a number, so a null fails
// instead of passing for "not set".
double number_at(const json& object, const char* name, double fallback, std::string_view key) {
    const auto it = object.find(name);
    if (it == object.end()) return fallback;
    if (!it->is_number()) fail(key, std::string("\"") + name + "\" is not a number");
    return it->get<double>();
}

// Keeps "not set" apart from zero. The 0.0 passed on is never returned, because the key is known
// to be there.
std::optional<double> optional_number(const json& object, const char* name, std::string_view key) {
    if (!object.contains(name)) return std::nullopt;
    return number_at(object, name, 0.0, key);
}

std::int64_t shape_id(const json& value, std::string_view key) {
    if (!value.is_number_integer()) fail(key, "a shape is not a whole number");
    return value.get<std::int64_t>();
}

}  // namespace

std::string mapping_settings_json(const MappingSettings& settings) {
    const MappingSettings defaults;
    json out = json::object();
    out["v"] = 1;
    out["column"] = settings.column.name;
    out["source"] = name_of(SOURCE_NAMES, settings.column.source);
    out["target"] = name_of(MAP_TARGET_NAMES, settings.target);
    out["kind"] = name_of(SCALE_KIND_NAMES, settings.kind);
    out["transform"] = name_of(SCALE_TRANSFORM_NAMES, settings.transform);
    out["palette"] = name_of(MAP_PALETTE_NAMES, settings.palette);
    if (settings.lower) out["lower"] = *settings.lower;
    if (settings.upper) out["upper"] = *settings.upper;
    if (settings.centre) out["centre"] = *settings.centre;
    // Size keys are written for size mappings only, so the sizes held by a colour or shape mapping
    // come back as the defaults after a save and a load. The category and shape keys below work
    // the same way.
    if (settings.target == MapTarget::Size) {
        out["size_min"] = settings.size_min;
        out["size_max"] = settings.size_max;
        out["missing_size"] = settings.missing_size;
    }
    if (settings.kind == ScaleKind::Categorical) {
        out["top"] = settings.top_categories;
        // An empty list is left out and reads back as empty, which leaves the choice of categories
        // to top_categories.
        if (!settings.categories.empty()) out["categories"] = settings.categories;
    }
    if (settings.target == MapTarget::Shape) {
        out["shapes"] = settings.shapes;
        out["other_shape"] = settings.other_shape;
        out["missing_shape"] = settings.missing_shape;
    }
    if (settings.include_links) out["links"] = true;
    return out.dump();
}

MappingSettings parse_mapping_settings(std::string_view text, std::string_view key) {
    // The final false turns off the parser's exceptions: bad text gives a discarded value, which
    // the next line turns into an Error that names the World row column.
    const json in = json::parse(text.begin(), text.end(), nullptr, false);
    if (in.is_discarded() || !in.is_object()) fail(key, "it is not a JSON object");
    MappingSettings settings;
    const auto column = in.find("column");
    // The column name is the one key that must be present; the others fall back to what a fresh
    // MappingSettings holds.
    if (column == in.end() || !column->is_string() || column->get<std::string>().empty())
        fail(key, "it names no column");
    settings.column.name = column->get<std::string>();
    // The object is const, and operator[] on a const json needs an existing key, so contains has
    // to come first here and in the checks below.
    if (in.contains("source"))
        settings.column.source =
            enum_named<ColumnSource>(SOURCE_NAMES, in["source"], "source", key);
    if (in.contains("target"))
        settings.target = enum_named<MapTarget>(MAP_TARGET_NAMES, in["target"], "target", key);
    if (in.contains("kind"))
        settings.kind = enum_named<ScaleKind>(SCALE_KIND_NAMES, in["kind"], "scale", key);
    if (in.contains("transform"))
        settings.transform =
            enum_named<ScaleTransform>(SCALE_TRANSFORM_NAMES, in["transform"], "transform", key);
    if (in.contains("palette"))
        settings.palette = enum_named<Palette>(MAP_PALETTE_NAMES, in["palette"], "palette", key);
    settings.lower = optional_number(in, "lower", key);
    settings.upper = optional_number(in, "upper", key);
    settings.centre = optional_number(in, "centre", key);
    settings.size_min = number_at(in, "size_min", settings.size_min, key);
    settings.size_max = number_at(in, "size_max", settings.size_max, key);
    settings.missing_size = number_at(in, "missing_size", settings.missing_size, key);
    if (const auto top = in.find("top"); top != in.end()) {
        // The parser stores whole numbers without a minus sign as unsigned, so 20 passes while -1
        // and 20.0 fail.
        if (!top->is_number_unsigned()) fail(key, "\"top\" is not a count");
        settings.top_categories = top->get<std::size_t>();
    }
    if (const auto categories = in.find("categories"); categories != in.end()) {
        if (!categories->is_array()) fail(key, "\"categories\" is not a list");
        for (const json& category : *categories) {
            if (!category.is_string()) fail(key, "a category is not text");
            settings.categories.push_back(category.get<std::string>());
        }
    }
    if (const auto shapes = in.find("shapes"); shapes != in.end()) {
        if (!shapes->is_array()) fail(key, "\"shapes\" is not a list");
        // The list starts out with the default shapes. Without the clear, the saved ones would be
        // added after those ten and the first categories would get the wrong shape.
        settings.shapes.clear();
        for (const json& shape : *shapes) settings.shapes.push_back(shape_id(shape, key));
    }
    if (in.contains("other_shape")) settings.other_shape = shape_id(in["other_shape"], key);
    if (in.contains("missing_shape")) settings.missing_shape = shape_id(in["missing_shape"], key);
    if (const auto links = in.find("links"); links != in.end()) {
        if (!links->is_boolean()) fail(key, "\"links\" is not true or false");
        settings.include_links = links->get<bool>();
    }
    return settings;
}

// The key decides the target, whatever the JSON says: text under "map_size" that names "colour"
// still comes back as a size mapping.
std::optional<MappingSettings> stored_mapping(const Node& world, MapTarget target) {
    const std::string_view key = MAPPING_STORE_KEYS[static_cast<std::size_t>(target)];
    const std::optional<ExtraValue> value = world.extras.find(key);
    // A missing value or a NaN counts as no mapping, not as a damaged one. Other values that are
    // not text fail below.
    if (!value || value->is_missing() || (value->is_real() && std::isnan(value->real())))
        return std::nullopt;
    if (!value->is_text()) fail(key, "it is not text");
    if (value->text().empty()) return std::nullopt;
    MappingSettings settings = parse_mapping_settings(value->text(), key);
    settings.target = target;  // the column says what it maps
    return settings;
}

// Changes the node in place and records nothing for undo; add_store_edit is the way to save as
// part of an edit.
void store_mapping(Node& world, const MappingSettings& settings) {
    world.extras.set(MAPPING_STORE_KEYS[static_cast<std::size_t>(settings.target)],
                     mapping_settings_json(settings));
}

void clear_stored_mapping(Node& world, MapTarget target) {
    world.extras.erase(MAPPING_STORE_KEYS[static_cast<std::size_t>(target)]);
}

void add_store_edit(FieldEdits& edits, const NodeList& nodes, std::size_t world_row,
                    const MappingSettings& settings) {
    const Node& world = *nodes.at(world_row);
    // Works on a copy of all the extras, so the node itself stays as it is and the World row's
    // other columns are carried over into the "after" state.
    Extras after = world.extras;
    after.set(MAPPING_STORE_KEYS[static_cast<std::size_t>(settings.target)],
              mapping_settings_json(settings));
    // The three lists run in parallel, one entry per changed row, so they must grow together.
    edits.extras.rows.push_back(static_cast<std::uint32_t>(world_row));
    edits.extras.before.push_back(world.extras);
    edits.extras.after.push_back(std::move(after));
}

}  // namespace solvane
