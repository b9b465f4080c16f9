/*
 * Turns one data column into new colours, sizes or shapes for nodes, and returns the changed field
 * values together with the legend describing them. Settings are checked first, then the column is
 * read and the taking-part rows are picked out. A numeric scale gives each row a position, a
 * categorical one a slot. The switch on the target then turns positions or slots into field values
 * and counts mapped and missing rows on the way. The node list itself is only read: the caller
 * gets the edits and decides when to apply them.
 */
#include "core/mapping/apply_mapping.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "core/base/error.h"
#include "core/mapping/numeric_scale.h"
#include "core/mapping/size_factors.h"
#include "core/mapping/tree_index.h"
#include "core/records/node_columns.h"

namespace solvane {

namespace {

// Samples of a colour map for the legend's bar, both ends included, so neighbouring stops lie 1/31
// apart.
constexpr int COLOUR_BAR_STOPS = 32;

// The table entry's address minus the table's start gives the field's number, which is how an edit
// names its field. The name must be one of the node fields.
std::size_t field_index(std::string_view name) {
    return static_cast<std::size_t>(find_node_field(name) - node_fields().data());
}

// Collects the changed values of one integer or real field, row by row.
class FieldColumn {
  public:
    // One column serves one field for its whole life; the field number is looked up here once, not
    // per row.
    explicit FieldColumn(std::string_view name) { column_.field = field_index(name); }

    // Only a starting size. The size mapping can record more rows than it reserves for, as
    // children outside the mapping may change too, and the vectors then grow.
    void reserve(std::size_t n) {
        column_.rows.reserve(n);
        column_.before.reserve(n);
        column_.after.reserve(n);
    }
    // Reals travel as their bits (see FieldEdits).
    void set(std::size_t row, std::int64_t before, std::int64_t after) {
        // Unchanged values are left out, so the three lists stay equally long and hold real
        // changes only. For reals the bits are compared: a scale of 0 times 2 is still 0 and
        // leaves no entry.
        if (before == after) return;
        column_.rows.push_back(static_cast<std::uint32_t>(row));
        column_.before.push_back(before);
        column_.after.push_back(after);
    }
    void set_real(std::size_t row, double before, double after) {
        set(row, std::bit_cast<std::int64_t>(before), std::bit_cast<std::int64_t>(after));
    }
    [[nodiscard]] const std::vector<std::uint32_t>& rows() const { return column_.rows; }
    // Gives the lists away, so rows() must be read before this call. A column without changes adds
    // nothing to the edits.
    void move_into(FieldEdits& edits) {
        if (!column_.rows.empty()) edits.numbers.push_back(std::move(column_));
    }

  private:
    FieldEdits::NumberColumn column_;
};

// The mapped rows and the ids of those that change.
struct Targets {
    std::vector<std::uint32_t> rows;
};

// A record without the extra column at all (one merged from a file that has none) keeps its look.
Targets targets_of(const NodeList& nodes, const MappingSettings& settings, const ColumnData& data) {
    Targets targets;
    // Rows are pushed in ascending order, which later keeps the changed ids in scene order.
    targets.rows.reserve(nodes.size());
    for (std::size_t row = 0; row < nodes.size(); ++row)
        if (data.has(row) && is_mapped_node(*nodes[row], settings))
            targets.rows.push_back(static_cast<std::uint32_t>(row));
    return targets;
}

// Per mapped row (by its place in targets.rows): a position 0..1 (numeric) or a category slot,
// or nothing for a missing value. Then turned into field values below.
constexpr std::int32_t MISSING = -1;
// A present value whose category got no slot. Unlike MISSING it counts as mapped, and it takes the
// shared grey or the other shape.
constexpr std::int32_t OTHER = -2;

// Only the vector of the chosen scale kind is filled. Entry i belongs to targets.rows[i], not to
// scene row i.
struct Encoded {
    std::vector<double> positions;    // numeric: NaN for missing
    std::vector<std::int32_t> slots;  // categorical: slot, MISSING or OTHER
};

// The palette matters only for a colour target, and categories accept every palette; the one
// refused pairing is numbers with a palette that is not continuous.
void check_palette(const MappingSettings& settings, const std::string& name) {
    if (settings.target != MapTarget::Colour) return;
    if (settings.kind == ScaleKind::Numeric && !is_continuous(settings.palette))
        throw Error("The palette \"" +
                    std::string(MAP_PALETTE_LABELS[static_cast<int>(settings.palette)]) +
                    "\" is for categories; \"" + name + "\" is mapped as numbers.");
}

// ---------------------------------------------------------------------------------------------
// Categories
// ---------------------------------------------------------------------------------------------

struct CategoryCount {
    std::string label;
    std::size_t count = 0;
    double number = 0.0;  // numeric categories, for ordering
};

// Slots of the kept categories, most common first (or in the saved order); the rest other.
std::vector<std::int32_t> keep_categories(const std::vector<CategoryCount>& found,
                                          const MappingSettings& settings, std::size_t capacity,
                                          bool numeric, std::vector<std::size_t>& kept,
                                          std::vector<std::string>& labels) {
    // Indexed by place in `found`, with everything OTHER until a slot is given. For counts a 1, b
    // 3, c 2 and two places to keep, the order is b, c and the result is {OTHER, 0, 1}.
    std::vector<std::int32_t> slot_of(found.size(), OTHER);
    // A saved list fixes the slots by itself: top_categories is not consulted, and a category in
    // the data but not in the list stays OTHER.
    if (!settings.categories.empty()) {
        std::unordered_map<std::string_view, std::size_t> by_label;
        for (std::size_t i = 0; i < found.size(); ++i) by_label.emplace(found[i].label, i);
        std::unordered_set<std::string_view> seen;
        for (const std::string& label : settings.categories) {
            if (kept.size() >= capacity) break;
            if (!seen.insert(label).second) continue;  // a repeat keeps its first slot
            auto it = by_label.find(label);
            // SIZE_MAX marks a saved label that no row holds. It still takes a slot, so the labels
            // after it keep their colours or shapes when the data changes.
            kept.push_back(it == by_label.end() ? SIZE_MAX : it->second);
            labels.push_back(label);
        }
    } else {
        std::vector<std::size_t> order(found.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        const auto by_count = [&](std::size_t a, std::size_t b) {
            if (found[a].count != found[b].count) return found[a].count > found[b].count;
            // Equal counts are settled by value or label, so the slots do not depend on the order
            // in which the rows were met.
            return numeric ? found[a].number < found[b].number : found[a].label < found[b].label;
        };
        const std::size_t keep = std::min({settings.top_categories, capacity, found.size()});
        // Only the kept front needs to be in order; the rest stay unsorted, which saves work on a
        // column with many distinct values.
        std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(keep),
                          order.end(), by_count);
        kept.assign(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(keep));
        for (const std::size_t k : kept) labels.push_back(found[k].label);
    }
    // Turns the list from slot to category into one from category to slot, passing over saved
    // labels without a category.
    for (std::size_t s = 0; s < kept.size(); ++s)
        if (kept[s] != SIZE_MAX) slot_of[kept[s]] = static_cast<std::int32_t>(s);
    return slot_of;
}

}  // namespace

bool is_mapped_node(const Node& node, const MappingSettings& settings) {
    // Links are settled by the setting alone, before the type tests for the other rows.
    if (node.type == NODE_TYPE_LINK) return settings.include_links;
    return !is_non_visual_type(node.type) && node.type != NODE_TYPE_GRID;
}

// Bad combinations of settings throw before the column is read, and later failures throw before a
// result is returned, so the caller never gets a partial one.
MappingResult compute_mapping(const NodeList& nodes, const MappingSettings& settings) {
    const std::string name = column_label(settings.column);
    check_palette(settings, name);
    if (settings.target == MapTarget::Size && settings.kind != ScaleKind::Numeric)
        throw Error("Sizes follow numbers: map \"" + name + "\" to size with a numeric scale.");
    if (settings.target == MapTarget::Shape && settings.kind != ScaleKind::Categorical)
        throw Error("Shapes follow categories: map \"" + name +
                    "\" to shape with a categorical scale.");
    if (settings.target == MapTarget::Shape && settings.shapes.empty())
        throw Error("Choose at least one shape to map \"" + name + "\" to.");

    const ColumnData data = read_column(nodes, settings.column);
    const Targets targets = targets_of(nodes, settings, data);
    const std::size_t n = targets.rows.size();

    MappingResult result;
    Legend& legend = result.legend;
    legend.title = name;
    legend.target = settings.target;
    legend.kind = settings.kind;
    legend.transform = settings.transform;
    legend.missing_size = settings.missing_size;
    legend.missing_shape = settings.missing_shape;

    Encoded encoded;
    std::vector<Rgb> slot_colours;
    if (settings.kind == ScaleKind::Numeric) {
        if (!is_numeric_column(settings.column, data))
            throw Error("\"" + name + "\" holds no numbers to map: map it as categories.");
        // The scale is fitted to finite values of mapped rows only, so links or grid rows left out
        // of the mapping do not stretch its limits.
        std::vector<double> finite;
        finite.reserve(n);
        for (const std::uint32_t row : targets.rows)
            if (std::isfinite(data.numbers[row])) finite.push_back(data.numbers[row]);
        const NumericScale scale(settings, finite, name);
        legend.lower = scale.lower();
        legend.upper = scale.upper();
        legend.ticks = scale.ticks();
        // Unlike `finite`, this keeps one entry per mapped row, unusable values included, so that
        // the positions line up with targets.rows.
        std::vector<double> values(n);
        for (std::size_t i = 0; i < n; ++i) values[i] = data.numbers[targets.rows[i]];
        encoded.positions = scale.positions(values);
        if (settings.target == MapTarget::Colour) {
            for (int s = 0; s < COLOUR_BAR_STOPS; ++s) {
                // Dividing by one less than the number of stops puts the first at 0 and the last
                // at exactly 1.
                const double at = s / double(COLOUR_BAR_STOPS - 1);
                legend.stops.push_back({at, palette_colour(settings.palette, at)});
            }
        } else {
            // The same straight line that sizes the nodes further down; both must change together
            // or the legend would show wrong sizes. With sizes 0.5 to 2.5, a tick at 0.25 shows
            // 1.0.
            for (const LegendTick& tick : legend.ticks)
                legend.sizes.push_back(
                    {tick.value,
                     settings.size_min + tick.position * (settings.size_max - settings.size_min),
                     tick.label});
        }
    } else {
        // Text cells are the categories of a text column; numbers otherwise (as written).
        const bool by_text = data.has_text() && !is_numeric_column(settings.column, data);
        // A slot later indexes settings.shapes, so a shape target keeps no more categories than
        // there are shapes: with three shapes, the fourth category becomes OTHER.
        const std::size_t capacity =
            settings.target == MapTarget::Shape ? settings.shapes.size() : CATEGORICAL_COLOUR_COUNT;
        std::vector<CategoryCount> found;
        std::vector<std::int32_t> category(n, MISSING);  // index into `found`
        // Each distinct value once, in the order met; `category` points each row at its own.
        auto tally = [&](auto& index, std::size_t i, auto key, auto&& label, double number) {
            // A new key is given the index at which its entry is pushed next, so the two steps
            // belong together. The values "a", "b", "a" give categories 0, 1, 0 and counts 2 and
            // 1. The label is built only for a new key.
            auto [it, added] = index.try_emplace(key, found.size());
            if (added) found.push_back({label(), 0, number});
            ++found[it->second].count;
            category[i] = static_cast<std::int32_t>(it->second);
        };
        if (by_text) {
            // The keys are views into the column's own texts, not into the labels in `found`,
            // whose strings may move as that vector grows.
            std::unordered_map<std::string_view, std::size_t> index;
            for (std::size_t i = 0; i < n; ++i) {
                const std::string_view text = data.texts[targets.rows[i]];
                if (!text.empty())
                    tally(
                        index, i, text, [&] { return std::string(text); }, 0.0);
            }
        } else {
            std::unordered_map<double, std::size_t> index;
            for (std::size_t i = 0; i < n; ++i) {
                const double value = data.numbers[targets.rows[i]];
                // Rows that are not finite keep MISSING. This also keeps not-a-number out of the
                // map, where it would never equal itself and each such row would become a category
                // of its own.
                if (std::isfinite(value))
                    tally(
                        index, i, value, [&] { return format_value(value); }, value);
            }
        }
        std::vector<std::size_t> kept;
        const std::vector<std::int32_t> slot_of =
            keep_categories(found, settings, capacity, !by_text, kept, result.categories);
        encoded.slots.resize(n);
        // Two steps lead from row to slot: its category in `found`, then that category's slot.
        // MISSING has to be caught first, as it is no index.
        for (std::size_t i = 0; i < n; ++i)
            encoded.slots[i] = category[i] < 0 ? MISSING : slot_of[category[i]];
        std::size_t kept_found = 0;
        for (std::size_t s = 0; s < kept.size(); ++s) {
            // A saved category no node holds keeps its slot, empty.
            const bool held = kept[s] != SIZE_MAX;
            kept_found += held;
            legend.swatches.push_back(
                {result.categories[s], {}, 0, held ? found[kept[s]].count : 0});
        }
        // Saved labels that no row holds must not be subtracted. With five categories found and
        // three saved labels, one of them absent, 5 - 2 = 3 are other.
        legend.other_categories = found.size() - kept_found;
        // A continuous palette spreads over the categories in the order they were kept.
        const std::size_t slots = legend.swatches.size();
        // The swatch for other is added later, so it takes no part in the spread. Five slots sit
        // at 0, 0.25, 0.5, 0.75 and 1; a lone slot takes the middle, which also avoids dividing by
        // zero.
        for (std::size_t s = 0; s < slots; ++s) {
            const Rgb colour =
                settings.palette == Palette::OkabeIto
                    ? categorical_colours()[s]
                    : palette_colour(settings.palette, slots > 1 ? s / double(slots - 1) : 0.5);
            slot_colours.push_back(colour);
            legend.swatches[s].colour = colour;
            if (settings.target == MapTarget::Shape)
                legend.swatches[s].geometry = settings.shapes[s];
        }
    }

    // New field values, row by row; a missing value counts once whatever the target.
    std::size_t other_count = 0;
    // Shared by the three targets, which pass in what to return in each case. Both branches are
    // compiled for every target, so each passes a numeric and a slot function even where the
    // checks above rule one out, and all must return the same type. It counts as it goes, so call
    // it once per row.
    auto value_at = [&](std::size_t i, auto&& numeric, auto&& slot, auto&& missing) {
        if (settings.kind == ScaleKind::Numeric) {
            const double p = encoded.positions[i];
            if (std::isnan(p)) return missing();
            ++legend.mapped;
            return numeric(p);
        }
        const std::int32_t s = encoded.slots[i];
        if (s == MISSING) return missing();
        ++legend.mapped;
        if (s == OTHER) ++other_count;
        return slot(s);
    };
    auto count_missing = [&] { ++legend.missing; };

    // Filled by the colour and shape cases. The size case leaves it false and lists its ids
    // itself, since it also changes rows that are not in targets.
    std::vector<bool> changed(n, false);
    switch (settings.target) {
        case MapTarget::Colour: {
            FieldColumn red("color_r"), green("color_g"), blue("color_b");
            for (FieldColumn* column : {&red, &green, &blue}) column->reserve(n);
            for (std::size_t i = 0; i < n; ++i) {
                const Rgb colour = value_at(
                    i, [&](double p) { return palette_colour(settings.palette, p); },
                    [&](std::int32_t s) {
                        return s == OTHER ? MAP_OTHER_RGB
                                          : slot_colours[static_cast<std::size_t>(s)];
                    },
                    [&] {
                        count_missing();
                        return MAP_MISSING_RGB;
                    });
                const std::uint32_t row = targets.rows[i];
                const Node& node = *nodes[row];
                // One differing channel is enough to list the node, while each channel's column
                // records only its own change.
                changed[i] = node.color_r != colour.r || node.color_g != colour.g ||
                             node.color_b != colour.b;
                red.set(row, node.color_r, colour.r);
                green.set(row, node.color_g, colour.g);
                blue.set(row, node.color_b, colour.b);
            }
            red.move_into(result.edits);
            green.move_into(result.edits);
            blue.move_into(result.edits);
            break;
        }
        case MapTarget::Size: {
            // The factor multiplies the laid-out size in the world: each scale, relative to the
            // parent's, takes f(node) / f(parent), after the saved size mapping's own factors
            // are taken out (so applying again, or with other limits, does not stack).
            std::vector<double> factors(nodes.size(), 1.0);
            // Rows outside the mapping keep the factor 1, and so their own size in the world even
            // under a parent that grows.
            for (std::size_t i = 0; i < n; ++i)
                factors[targets.rows[i]] = value_at(
                    i,
                    [&](double p) {
                        return settings.size_min + p * (settings.size_max - settings.size_min);
                    },
                    [&](std::int32_t) { return settings.size_min; },
                    [&] {
                        count_missing();
                        return settings.missing_size;
                    });
            const std::vector<double> saved = saved_size_factors(nodes);
            const TreeIndex tree(nodes);
            FieldColumn x("scale_x"), y("scale_y"), z("scale_z");
            for (FieldColumn* column : {&x, &y, &z}) column->reserve(n);
            for (std::size_t row = 0; row < nodes.size(); ++row) {
                const double ratio = size_ratio(tree, row, saved, factors);
                // A ratio of 1 leaves the stored scale alone. With no saved factors, a child with
                // factor 2 under a parent with factor 2 is such a row: it grows through its parent
                // and is not listed as changed.
                if (ratio == 1.0) continue;
                const Node& node = *nodes[row];
                x.set_real(row, node.scale_x, node.scale_x * ratio);
                y.set_real(row, node.scale_y, node.scale_y * ratio);
                z.set_real(row, node.scale_z, node.scale_z * ratio);
            }
            // Rows outside the mapping change too when their parent's factor does.
            std::vector<char> touched(nodes.size(), 0);
            // The three columns can hold different rows, as an axis with scale 0 records no
            // change, so a row counts as changed when any of them has it. This must run before the
            // columns are moved out.
            for (const FieldColumn* column : {&x, &y, &z})
                for (const std::uint32_t row : column->rows()) touched[row] = 1;
            // Walking the rows in order gives each id once and in scene order, however many axes
            // changed.
            for (std::size_t row = 0; row < nodes.size(); ++row)
                if (touched[row]) result.ids.push_back(nodes[row]->id);
            x.move_into(result.edits);
            y.move_into(result.edits);
            z.move_into(result.edits);
            break;
        }
        case MapTarget::Shape: {
            FieldColumn geometry("geometry");
            geometry.reserve(n);
            for (std::size_t i = 0; i < n; ++i) {
                const std::int64_t shape = value_at(
                    i, [&](double) { return settings.other_shape; },
                    [&](std::int32_t s) {
                        return s == OTHER ? settings.other_shape
                                          : settings.shapes[static_cast<std::size_t>(s)];
                    },
                    [&] {
                        count_missing();
                        return settings.missing_shape;
                    });
                const std::uint32_t row = targets.rows[i];
                changed[i] = nodes[row]->geometry != shape;
                geometry.set(row, nodes[row]->geometry, shape);
            }
            geometry.move_into(result.edits);
            break;
        }
    }
    // Added last, after the kept categories, and only when some row fell there. Its count is of
    // nodes, whereas legend.other_categories counts distinct values.
    if (other_count > 0) {
        LegendSwatch other{"other", MAP_OTHER_RGB, settings.other_shape, other_count, true};
        legend.swatches.push_back(std::move(other));
    }
    for (std::size_t i = 0; i < n; ++i)
        if (changed[i]) result.ids.push_back(nodes[targets.rows[i]]->id);
    return result;
}

}  // namespace solvane
