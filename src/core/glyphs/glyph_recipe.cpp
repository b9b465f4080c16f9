/*
 * Expands a glyph recipe, a list of levels that each say how many children a parent gets and how
 * they are laid out, into a flat list of nodes, and stores recipes as JSON templates.
 * generate_nodes() checks the node count and the id range, has plan_levels() compute what the
 * groups of a level share, then walks the tree depth first, so a parent precedes its children.
 * Loading goes from read_template_file() through parse_template(), which limits keys and nesting,
 * to recipe_from_dict(). The LEVEL_FIELDS table drives both reading and writing, so the two agree
 * on the keys.
 */
#include "core/glyphs/glyph_recipe.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <numbers>
#include <span>
#include <variant>

#include "core/base/numeric.h"
#include "core/files/csv_reader.h"
#include "core/files/csv_writer.h"
#include "core/files/regular_file.h"
#include "core/spatial/topology.h"

namespace solvane {

using nlohmann::ordered_json;

namespace {

// Also the result of the saturating helpers on overflow, which generate_nodes() words as "too
// many".
constexpr std::int64_t INT64_MAX_ID = std::numeric_limits<std::int64_t>::max();
constexpr std::uintmax_t MAX_TEMPLATE_BYTES = 16 * 1024 * 1024;
// A template's objects hold a few dozen keys. ordered_json finds a key by a linear search on
// insertion, so an object of very many keys parses in quadratic time: 150,000 keys in a 3 MB
// file took minutes.
constexpr std::size_t MAX_KEYS_PER_OBJECT = 1000;
// A template nests a handful of levels. Copying a value, which building an object of several keys
// does, recurses once per level: thousands of levels overflow the stack.
constexpr std::size_t MAX_NESTING = 256;

bool reads_x_as_distance(std::int64_t topo) {
    return LINEAR_PLACEMENT_AXES[static_cast<std::size_t>(effective_topology(topo))][0];
}

// A count of 0 or less still yields one node, so no level cuts off the levels beneath it.
std::int64_t group_size(const LevelSpec& level) {
    return std::max<std::int64_t>(level.count, 1);
}

// Expects operands that are not negative. The limit is tested by subtraction because the sum
// itself could overflow.
std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
    return a > INT64_MAX_ID - b ? INT64_MAX_ID : a + b;
}

// Expects operands that are not negative. Testing `b` first keeps the division from dividing by
// zero.
std::int64_t saturating_mul(std::int64_t a, std::int64_t b) {
    return b != 0 && a > INT64_MAX_ID / b ? INT64_MAX_ID : a * b;
}

struct Position {
    double x = 0.0, y = 0.0, z = 0.0;
};

// Offsets of the siblings under one parent. Only the random mode draws from `rng`; the other
// layouts give each group the same result. A mode that matches none of the names leaves the
// siblings at the origin.
std::vector<Position> sibling_positions(const LevelSpec& level, Random& rng) {
    const std::int64_t n = group_size(level);
    std::vector<Position> positions(static_cast<std::size_t>(n));
    // A stored column count of 0 or less becomes 1, so the divisions by `cols` are defined.
    const auto cols = std::max<std::int64_t>(level.dist_grid_cols, 1);
    const std::int64_t rows = n / cols + (n % cols != 0 ? 1 : 0);  // ceil without overflow
    for (std::int64_t i = 0; i < n; ++i) {
        Position& p = positions[static_cast<std::size_t>(i)];
        const auto di = static_cast<double>(i);
        const auto dn = static_cast<double>(n);
        if (level.dist_mode == DIST_MODE_ANGULAR) {
            // Here x is an angle in degrees, not a length. Dividing by n rather than n - 1 keeps
            // the last sibling off the first: four of them get 0, 90, 180 and 270.
            p = {di * 360.0 / dn, level.dist_tilt, level.dist_tz};
        } else if (level.dist_mode == DIST_MODE_LINEAR) {
            // Centres the row on the parent: three siblings with a step of 2 land on -2, 0 and 2.
            // An axis other than 0 or 1 means z.
            const double v = -level.dist_step * (dn - 1.0) / 2.0 + di * level.dist_step;
            (level.dist_axis == 0 ? p.x : level.dist_axis == 1 ? p.y : p.z) = v;
        } else if (level.dist_mode == DIST_MODE_CIRCULAR) {
            const double angle = 2.0 * std::numbers::pi * di / dn;
            p = {std::cos(angle) * level.dist_radius, std::sin(angle) * level.dist_radius, 0.0};
        } else if (level.dist_mode == DIST_MODE_GRID) {
            const auto row = static_cast<double>(i / cols);
            const auto col = static_cast<double>(i % cols);
            const double sx = level.dist_grid_sx;
            const double sy = level.dist_grid_sy;
            // Centres the full grid, whether or not the last row is full: five siblings in three
            // columns with spacings of 1 use x = -1, 0, 1 and y = -0.5, 0.5, and the second row
            // holds only x = -1 and 0.
            p = {col * sx - static_cast<double>(cols - 1) * sx / 2.0,
                 row * sy - static_cast<double>(rows - 1) * sy / 2.0, 0.0};
        } else if (level.dist_mode == DIST_MODE_RANDOM) {
            // Separate statements fix the order of the draws, x before y; z stays 0.
            p.x = rng.uniform_real(-level.dist_bounds, level.dist_bounds);
            p.y = rng.uniform_real(-level.dist_bounds, level.dist_bounds);
        }
    }
    return positions;
}

// Colour of sibling i: the start colour, or a ramp towards the end colour whose parameter uses
// the count as stored, so a count of 0 or 1 stays at the start.
Rgba ramp_color(const Rgba& start, const std::optional<Rgba>& end, std::int64_t count,
                std::int64_t i) {
    if (!end) return start;
    // Dividing by count - 1 makes the last sibling reach the end colour: with a count of 6, i = 0
    // gives t = 0 and i = 5 gives t = 1.
    const double t = count > 1 ? static_cast<double>(i) / static_cast<double>(count - 1) : 0.0;
    // nearbyint rounds exact halves to the even neighbour in the default rounding mode.
    auto mix = [t](int a, int b) { return static_cast<int>(std::nearbyint(a + t * (b - a))); };
    return {mix(start.r, end->r), mix(start.g, end->g), mix(start.b, end->b), mix(start.a, end->a)};
}

void set_color(Node& node, const Rgba& c) {
    node.color_r = c.r;
    node.color_g = c.g;
    node.color_b = c.b;
    node.color_a = c.a;
}

// What every group of one level shares, computed once per level instead of once per group.
struct LevelPlan {
    // Points into the recipe, which must outlive the plan and keep its levels in place.
    const LevelSpec* spec = nullptr;
    double topo_scale = 1.0;
    bool random_positions = false;
    std::vector<Position> positions{};  // fixed layouts only
    // One entry per sibling for random layouts too, so generate_nodes() uses its size as the size
    // of a group.
    std::vector<Rgba> colors{};
    std::vector<Rgba> link_colors{};
};

std::vector<LevelPlan> plan_levels(const GlyphRecipe& recipe, Random& rng) {
    std::vector<LevelPlan> plans;
    plans.reserve(recipe.levels.size());
    for (std::size_t k = 0; k < recipe.levels.size(); ++k) {
        const LevelSpec& spec = recipe.levels[k];
        LevelPlan plan{.spec = &spec,
                       .topo_scale = effective_topo_scale(recipe, k),
                       .random_positions = spec.dist_mode == DIST_MODE_RANDOM};
        // Random levels are left without positions here. They are drawn for each group as it
        // opens, otherwise every parent would show the same scatter.
        if (!plan.random_positions) plan.positions = sibling_positions(spec, rng);
        for (std::int64_t i = 0; i < group_size(spec); ++i) {
            plan.colors.push_back(ramp_color(spec.color_start, spec.color_end, spec.count, i));
            // Without a start colour of its own a link takes its node's colour, and link_color_end
            // then has no effect.
            plan.link_colors.push_back(
                spec.link_color_start
                    ? ramp_color(*spec.link_color_start, spec.link_color_end, spec.count, i)
                    : plan.colors.back());
        }
        plans.push_back(std::move(plan));
    }
    return plans;
}

// `position` is passed separately because a random layout belongs to a group and is not in the
// plan. `i` is the sibling's place in its group and must be within `plan.colors`.
NodePtr make_glyph_node(const LevelPlan& plan, std::size_t i, const Position& position,
                        std::int64_t id, std::int64_t parent_id, std::int64_t branch_level) {
    const LevelSpec& spec = *plan.spec;
    auto node = std::make_shared<Node>();
    node->id = id;
    node->type = NODE_TYPE_GLYPH;
    node->parent_id = parent_id;
    node->branch_level = branch_level;
    node->translate_x = position.x;
    node->translate_y = position.y;
    node->translate_z = position.z;
    node->rotate_x = spec.rotate_x;
    node->rotate_y = spec.rotate_y;
    node->rotate_z = spec.rotate_z;
    node->scale_x = spec.scale_x;
    node->scale_y = spec.scale_y;
    node->scale_z = spec.scale_z;
    node->geometry = spec.geometry;
    node->topo = spec.topo;
    node->ratio = spec.ratio;
    node->topo_scale = plan.topo_scale;
    set_color(*node, plan.colors[i]);
    node->hide = 0;
    node->rotation_mode = ROTATION_MODE_EULER_XYZ;
    return node;
}

// The link is a sibling of its target, not a child: it takes the target's parent and branch level,
// and names the target in the "child_id" extra. The caller must have checked that the level has a
// link_geo, which is dereferenced here.
NodePtr make_link_node(const LevelPlan& plan, std::size_t i, const Node& target, std::int64_t id) {
    auto link = std::make_shared<Node>();
    link->id = id;
    link->type = NODE_TYPE_LINK;
    link->parent_id = target.parent_id;
    link->branch_level = target.branch_level;
    link->scale_x = link->scale_y = link->scale_z = 1.0;
    link->geometry = *plan.spec->link_geo;
    link->topo = 0;
    link->ratio = plan.spec->link_ratio;
    link->rotation_mode = ROTATION_MODE_EULER_XYZ;
    set_color(*link, plan.link_colors[i]);
    link->extras.set("child_id", target.id);
    return link;
}

}  // namespace

// One root with six half-size leaves spaced 60 degrees apart, seven nodes in all.
GlyphRecipe default_recipe() {
    LevelSpec root{.count = 1,
                   .geometry = GEO_SPHERE,
                   .topo = TOPO_SPHERE,
                   .dist_mode = std::string(DIST_MODE_LINEAR),
                   .dist_step = 2.0,
                   .color_start = {140, 180, 220, 255}};
    LevelSpec leaves{.count = 6,
                     .geometry = GEO_SPHERE,
                     .topo = TOPO_NONE,
                     .dist_mode = std::string(DIST_MODE_ANGULAR),
                     .scale_x = 0.5,
                     .scale_y = 0.5,
                     .scale_z = 0.5,
                     .color_start = {220, 140, 80, 255},
                     .color_end = Rgba{80, 200, 180, 255}};
    return {.name = "My Glyph", .levels = {root, leaves}};
}

// The choice depends on the level below. Angular children carry degrees in x, and where this
// level's topology reads x as a distance those degrees would act as lengths, so it gets
// TOPO_SCALE_ORTAVO. The last level has no children and gets the default.
double suggested_topo_scale(const GlyphRecipe& recipe, std::size_t level) {
    const bool has_next = level + 1 < recipe.levels.size();
    if (has_next && recipe.levels[level + 1].dist_mode == DIST_MODE_ANGULAR &&
        reads_x_as_distance(recipe.levels[level].topo)) {
        return TOPO_SCALE_ORTAVO;
    }
    return DEFAULT_TOPO_SCALE;
}

// A level set to automatic is worked out on each call, so its stored topo_scale is ignored and a
// change to the next level takes effect. An index past the end gives the default.
double effective_topo_scale(const GlyphRecipe& recipe, std::size_t level) {
    if (level >= recipe.levels.size()) return DEFAULT_TOPO_SCALE;
    const LevelSpec& spec = recipe.levels[level];
    return spec.topo_scale_auto ? suggested_topo_scale(recipe, level) : spec.topo_scale;
}

// Level k holds the product of the group sizes from level 0 to k. Sizes 1 and 6 give 1 + 6 = 7
// nodes, and links on the second level add 6 more, making 13. Saturating keeps a huge product from
// wrapping to a small count that would pass the limit in generate_nodes().
std::int64_t recipe_node_count(const GlyphRecipe& recipe) {
    std::int64_t product = 1;
    std::int64_t total = 0;
    for (std::size_t k = 0; k < recipe.levels.size(); ++k) {
        const LevelSpec& level = recipe.levels[k];
        product = saturating_mul(product, group_size(level));
        total = saturating_add(total, product);
        // The first level gets no links. This must match the test in generate_nodes(), whose id
        // range check relies on the count being exact.
        if (k > 0 && level.link_geo) total = saturating_add(total, product);
    }
    return total;
}

NodeList generate_nodes(const GlyphRecipe& recipe, std::int64_t start_id, std::int64_t parent_id,
                        std::int64_t base_branch_level) {
    return generate_nodes(recipe, shared_random(), start_id, parent_id, base_branch_level);
}

NodeList generate_nodes(const GlyphRecipe& recipe, Random& rng, std::int64_t start_id,
                        std::int64_t parent_id, std::int64_t base_branch_level) {
    // The count is computed before any node is built, so a recipe that is too large fails without
    // taking the memory.
    const std::int64_t total = recipe_node_count(recipe);
    if (total > MAX_GENERATED_NODES) {
        throw Error("The glyph \"" + recipe.name + "\" would generate " +
                    (total == INT64_MAX_ID ? std::string("too many") : std::to_string(total)) +
                    " nodes; at most " + std::to_string(MAX_GENERATED_NODES) +
                    " can be generated at once. Lower the per-level counts.");
    }
    if (start_id < 1) {
        throw Error("Cannot generate nodes from id " + std::to_string(start_id) +
                    ": node ids start at 1.");
    }
    // The last id is start_id + total - 1. Moving the terms to the other side avoids the overflow
    // being tested for: three nodes may start at the largest id less 2 at the latest.
    if (total > 0 && start_id > INT64_MAX_ID - (total - 1)) {
        throw Error("Cannot generate " + std::to_string(total) + " node(s) from id " +
                    std::to_string(start_id) + ": the ids would pass the largest node id.");
    }

    const std::vector<LevelPlan> plans = plan_levels(recipe, rng);
    NodeList nodes;
    nodes.reserve(static_cast<std::size_t>(total));
    // Without levels there is no group to open, and open_group(0) would index past the end of
    // `plans`.
    if (plans.empty()) return nodes;

    // Depth first with an explicit stack: a template may hold thousands of one-node levels,
    // which would overflow the call stack as recursion.
    struct Group {
        std::size_t level;
        std::int64_t parent_id;
        // Stays empty for fixed layouts, which read the positions in the plan.
        std::vector<Position> random_positions;
        // The sibling to emit next. It keeps the group's place while the groups of its descendants
        // are on top of the stack.
        std::size_t next = 0;
    };
    // Random positions are drawn as a group opens, so the order in which groups open is part of
    // what a given generator state produces.
    auto open_group = [&](std::size_t level, std::int64_t parent) {
        const LevelPlan& plan = plans[level];
        return Group{
            level, parent,
            plan.random_positions ? sibling_positions(*plan.spec, rng) : std::vector<Position>{}};
    };

    // Counting emitted nodes rather than bumping an id never steps past the largest id.
    std::int64_t emitted = 0;
    // Ids run without gaps in the order of the calls; the range check above ensures that the last
    // one fits.
    auto take_id = [&] { return start_id + emitted++; };
    std::vector<Group> stack;
    stack.push_back(open_group(0, parent_id));
    // For levels of 1 and 6 the first pass emits the root and pushes the leaf group. Six passes
    // emit the leaves, one pops their group, and a last one pops the root's.
    while (!stack.empty()) {
        Group& group = stack.back();
        const LevelPlan& plan = plans[group.level];
        if (group.next == plan.colors.size()) {
            stack.pop_back();
            continue;
        }
        // Advanced before the child group is pushed, so that the walk resumes with the next
        // sibling once that group is popped.
        const std::size_t i = group.next++;
        const Position& position =
            plan.random_positions ? group.random_positions[i] : plan.positions[i];
        const auto k = static_cast<std::int64_t>(group.level);
        // The node takes its id before its link does, so the link follows it directly in both the
        // list and the numbering.
        NodePtr node =
            make_glyph_node(plan, i, position, take_id(), group.parent_id, base_branch_level + k);
        nodes.push_back(node);
        if (k > 0 && plan.spec->link_geo)
            nodes.push_back(make_link_node(plan, i, *node, take_id()));
        const std::size_t child_level = group.level + 1;  // `group` dies with the push below
        if (child_level < plans.size()) stack.push_back(open_group(child_level, node->id));
    }
    return nodes;
}

namespace {

// Authored angles in [-360, 360] stay as they are; angles grown by rate animation come back
// into [0, 360) so the Composer's spin boxes can show them.
double fold_angle(double degrees) {
    // Both ends are included, so an authored 360 does not turn into 0.
    if (degrees >= -360.0 && degrees <= 360.0) return degrees;
    // fmod keeps the sign of its first operand: 450 gives 90, while -450 gives -90, which becomes
    // 270.
    const double folded = std::fmod(degrees, 360.0);
    return folded < 0.0 ? folded + 360.0 : folded;
}

}  // namespace

// Copies the recipe and overwrites the three rotations of each level with those of the first node
// found there. Links are passed over, and a level without a node keeps the rotations of the
// recipe.
GlyphRecipe snapshot_level_rotations(const GlyphRecipe& recipe, const NodeList& nodes) {
    GlyphRecipe snapshot{.name = recipe.name, .levels = recipe.levels};
    if (snapshot.levels.empty() || nodes.empty()) return snapshot;
    // Levels are counted from the first node in the list, so that node has to belong to the
    // glyph's first level. generate_nodes() returns its list in that order.
    const std::int64_t base = nodes.front()->branch_level;
    std::vector<bool> taken(snapshot.levels.size(), false);
    for (const NodePtr& node : nodes) {
        if (node->type == NODE_TYPE_LINK) continue;
        // The unsigned difference below is a level index only for nodes at or beneath the base.
        if (node->branch_level < base) continue;
        // Unsigned difference: levels read from a file may span the whole 64-bit range.
        const std::uint64_t index =
            static_cast<std::uint64_t>(node->branch_level) - static_cast<std::uint64_t>(base);
        // The first node in list order stands for its level; later siblings are ignored even if
        // they were rotated differently. The bounds test must come before `taken` is indexed.
        if (index >= snapshot.levels.size() || taken[index]) continue;
        taken[index] = true;
        LevelSpec& level = snapshot.levels[index];
        level.rotate_x = fold_angle(node->rotate_x);
        level.rotate_y = fold_angle(node->rotate_y);
        level.rotate_z = fold_angle(node->rotate_z);
    }
    return snapshot;
}

// ---------------------------------------------------------------------------------------------
// JSON form
// ---------------------------------------------------------------------------------------------

namespace {

using FieldRef =
    std::variant<std::int64_t LevelSpec::*, double LevelSpec::*, bool LevelSpec::*,
                 std::string LevelSpec::*, Rgba LevelSpec::*, std::optional<Rgba> LevelSpec::*,
                 std::optional<std::int64_t> LevelSpec::*>;

// Ties a JSON key to a LevelSpec member. std::visit hands the member pointer to ValueWriter or
// LevelReader, where the member's type picks the overload, so a new member of a type in FieldRef
// needs only a table row and a larger array size.
struct Field {
    const char* key;
    FieldRef member;
};

// The keys of a level object, in file order.
const std::array<Field, 28> LEVEL_FIELDS = {{
    {"count", &LevelSpec::count},
    {"geometry", &LevelSpec::geometry},
    {"topo", &LevelSpec::topo},
    {"ratio", &LevelSpec::ratio},
    {"topo_scale", &LevelSpec::topo_scale},
    {"topo_scale_auto", &LevelSpec::topo_scale_auto},
    {"dist_mode", &LevelSpec::dist_mode},
    {"dist_step", &LevelSpec::dist_step},
    {"dist_axis", &LevelSpec::dist_axis},
    {"dist_tilt", &LevelSpec::dist_tilt},
    {"dist_tz", &LevelSpec::dist_tz},
    {"dist_radius", &LevelSpec::dist_radius},
    {"dist_grid_cols", &LevelSpec::dist_grid_cols},
    {"dist_grid_sx", &LevelSpec::dist_grid_sx},
    {"dist_grid_sy", &LevelSpec::dist_grid_sy},
    {"dist_bounds", &LevelSpec::dist_bounds},
    {"scale_x", &LevelSpec::scale_x},
    {"scale_y", &LevelSpec::scale_y},
    {"scale_z", &LevelSpec::scale_z},
    {"rotate_x", &LevelSpec::rotate_x},
    {"rotate_y", &LevelSpec::rotate_y},
    {"rotate_z", &LevelSpec::rotate_z},
    {"color_start", &LevelSpec::color_start},
    {"color_end", &LevelSpec::color_end},
    {"link_geo", &LevelSpec::link_geo},
    {"link_ratio", &LevelSpec::link_ratio},
    {"link_color_start", &LevelSpec::link_color_start},
    {"link_color_end", &LevelSpec::link_color_end},
}};

// The order red, green, blue, alpha must match LevelReader::color().
ordered_json color_to_json(const Rgba& c) {
    return ordered_json::array({c.r, c.g, c.b, c.a});
}

// Holds a reference to the slot it fills, so it must be used before the enclosing object changes
// again.
struct ValueWriter {
    ordered_json& out;
    void operator()(std::int64_t value) const { out = value; }
    void operator()(double value) const { out = value; }
    void operator()(bool value) const { out = value; }
    void operator()(const std::string& value) const { out = value; }
    void operator()(const Rgba& value) const { out = color_to_json(value); }
    // An empty optional is written as null, not left out; LevelReader turns null back into an
    // empty optional.
    void operator()(const std::optional<Rgba>& value) const {
        out = value ? color_to_json(*value) : ordered_json(nullptr);
    }
    void operator()(const std::optional<std::int64_t>& value) const {
        out = value ? ordered_json(*value) : ordered_json(nullptr);
    }
};

// A short description of an offending value. Containers are not printed: they can be nested
// deeply enough to exhaust the stack while being printed.
std::string describe(const ordered_json& value) {
    if (value.is_array()) return "a list";
    if (value.is_object()) return "an object";
    if (value.is_null()) return "null";
    // The replace handler keeps dump() from throwing on invalid UTF-8, which would hide the error
    // being described.
    std::string text = value.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
    constexpr std::size_t limit = 40;
    if (text.size() > limit) text = text.substr(0, limit) + "...";
    return text;
}

// Reads the values of one level object, naming the level and key in every failure.
class LevelReader {
  public:
    // Keeps the key pointer and a reference to the value without copying, so both must outlive the
    // reader.
    LevelReader(std::size_t level, const char* key, const ordered_json& value)
        : level_(level), key_(key), value_(value) {}

    [[noreturn]] void fail(const std::string& expected) const {
        throw Error("level " + std::to_string(level_) + ", key \"" + key_ + "\": expected " +
                    expected + ", found " + describe(value_));
    }

    // A value that does not fit falls through to the failure at the end. 2^63, for instance, is
    // stored as unsigned but is one more than the largest signed number.
    std::int64_t whole_number() const {
        if (value_.is_number_unsigned()) {  // how the parser stores non-negative integers
            const auto value = value_.get<std::uint64_t>();
            if (value <= static_cast<std::uint64_t>(INT64_MAX_ID))
                return static_cast<std::int64_t>(value);
        } else if (value_.is_number_integer()) {
            // is_number_integer() also holds for unsigned values, which is why that case is tested
            // first: reading them here would wrap those above the signed range.
            return value_.get<std::int64_t>();
        } else if (value_.is_number_float() && is_whole(value_.get<double>())) {
            if (auto whole = checked_int64(value_.get<double>())) return *whole;
        }
        fail("a whole number");
    }

    double real() const {
        if (!value_.is_number()) fail("a number");
        const double value = value_.get<double>();
        // JSON text cannot express infinity or NaN, but a document built in memory can hold them.
        if (!std::isfinite(value)) fail("a finite number");
        return value;
    }

    Rgba color() const {
        const char* expected = "a list of four numbers from 0 to 255";
        if (!value_.is_array() || value_.size() != 4) fail(expected);
        std::array<int, 4> c{};
        for (std::size_t i = 0; i < 4; ++i) {
            const ordered_json& item = value_[i];
            // Non-finite items are rejected before the clamp, because std::clamp() would pass a
            // NaN through.
            if (!item.is_number() || !std::isfinite(item.get<double>())) fail(expected);
            // Colour components out of range are clamped rather than rejected.
            c[i] = static_cast<int>(*checked_int64(std::clamp(item.get<double>(), 0.0, 255.0)));
        }
        return {c[0], c[1], c[2], c[3]};
    }

    void operator()(std::int64_t& out) const {
        out = whole_number();
        // Only "count" is limited here, because it multiplies the number of nodes. The limit is
        // per level; generate_nodes() limits the product of the levels.
        if (std::string_view(key_) == "count" && out > MAX_LEVEL_COUNT) {
            throw Error("level " + std::to_string(level_) +
                        ", key \"count\": " + std::to_string(out) + " is more than the " +
                        std::to_string(MAX_LEVEL_COUNT) + " nodes per parent a template may hold");
        }
    }
    void operator()(double& out) const { out = real(); }
    void operator()(bool& out) const {
        if (!value_.is_boolean()) fail("true or false");
        out = value_.get<bool>();
    }
    void operator()(std::string& out) const {
        if (!value_.is_string()) fail("text");
        out = value_.get<std::string>();
    }
    void operator()(Rgba& out) const { out = color(); }
    void operator()(std::optional<Rgba>& out) const {
        out = value_.is_null() ? std::nullopt : std::optional<Rgba>(color());
    }
    void operator()(std::optional<std::int64_t>& out) const {
        out = value_.is_null() ? std::nullopt : std::optional<std::int64_t>(whole_number());
    }

  private:
    std::size_t level_;
    const char* key_;
    const ordered_json& value_;
};

LevelSpec level_from_json(std::size_t index, const ordered_json& object) {
    if (!object.is_object()) {
        throw Error("level " + std::to_string(index) + ": expected an object of level settings, " +
                    "found " + describe(object));
    }
    LevelSpec level;
    // Goes through the known keys rather than those of the object, so an unknown key is ignored
    // and a missing one keeps the default in LevelSpec.
    for (const Field& field : LEVEL_FIELDS) {
        auto it = object.find(field.key);
        if (it == object.end()) continue;
        const LevelReader reader(index, field.key, *it);
        std::visit([&](auto member) { reader(level.*member); }, field.member);
    }
    return level;
}

// Reads through the text without building anything and fails on an object of more than
// MAX_KEYS_PER_OBJECT keys or values nested more than MAX_NESTING deep. (The parser's own
// callbacks cannot do this: with them it rescans the enclosing array at the end of every object,
// quadratic in the number of levels.)
class KeyCounter : public nlohmann::json_sax<ordered_json> {
  public:
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    // Objects and arrays both add to the depth, but only objects get a key count.
    bool start_object(std::size_t) override {
        keys_.push_back(0);
        return enter();
    }
    bool key(string_t&) override {
        // The last count belongs to the innermost open object, so an outer object's count resumes
        // when the nested one ends. A repeated key counts each time. The exception leaves
        // sax_parse() at once, without reading the rest.
        if (++keys_.back() > MAX_KEYS_PER_OBJECT)
            throw Error("an object holds more than " + std::to_string(MAX_KEYS_PER_OBJECT) +
                        " keys");
        return true;
    }
    bool end_object() override {
        keys_.pop_back();
        --depth_;
        return true;
    }
    bool start_array(std::size_t) override { return enter(); }
    bool end_array() override {
        --depth_;
        return true;
    }
    // The parse that builds the document reports the error itself.
    bool parse_error(std::size_t, const std::string&, const nlohmann::json::exception&) override {
        return false;
    }

  private:
    bool enter() {
        // With a limit of 256 the 256th nested container passes and the 257th throws.
        if (++depth_ > MAX_NESTING)
            throw Error("values are nested more than " + std::to_string(MAX_NESTING) +
                        " levels deep");
        return true;
    }

    std::vector<std::size_t> keys_;  // one count per object being read
    std::size_t depth_ = 0;
};

ordered_json parse_template(const std::string& text) {
    // The counting pass has to come first, since it bounds the time and recursion of the parse
    // that builds the document. The text is therefore read twice.
    KeyCounter counter;
    (void)ordered_json::sax_parse(text, &counter);
    return ordered_json::parse(text);
}

std::string read_template_file(const std::filesystem::path& path) {
    try {
        const RegularFile file(path);
        if (file.size() > MAX_TEMPLATE_BYTES) {
            // This is a plain Error, not a FileRefused, so the handler below does not catch it and
            // add the prefix again.
            throw Error("Cannot read glyph template " + path.filename().string() +
                        ": the file is " + std::to_string(file.size()) +
                        " bytes, too large for a template.");
        }
        std::string text = file.read_all();
        // A file that grows after the size check can yield more than it held then, as read_all()
        // allows for a growth margin. The excess is cut to keep to the limit.
        if (text.size() > MAX_TEMPLATE_BYTES) text.resize(MAX_TEMPLATE_BYTES);
        return text;
    } catch (const FileRefused& refused) {
        throw Error("Cannot read glyph template " + path.filename().string() + ": " +
                    refused.reason() + ".");
    }
}

// nlohmann prefixes its messages with an internal tag ("[json.exception.parse_error.101] ") and
// quotes the offending bytes raw, which may be binary; the status bar gets plain text.
std::string user_message(const nlohmann::json::exception& error) {
    std::string text = error.what();
    // Only a message that starts with the tag is cut; another is kept whole.
    if (auto close = text.find("] "); text.starts_with("[json.exception.") && close != text.npos)
        text.erase(0, close + 2);
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f) c = '?';
    return text;
}

}  // namespace

ordered_json recipe_to_dict(const GlyphRecipe& recipe) {
    ordered_json levels = ordered_json::array();
    for (const LevelSpec& level : recipe.levels) {
        // ordered_json keeps the order of insertion, so the keys appear in the file in the order
        // of LEVEL_FIELDS.
        ordered_json object = ordered_json::object();
        for (const Field& field : LEVEL_FIELDS) {
            // object[key] inserts the key with a null value, which the writer then replaces.
            std::visit([&](auto member) { ValueWriter{object[field.key]}(level.*member); },
                       field.member);
        }
        levels.push_back(std::move(object));
    }
    ordered_json dict = ordered_json::object();
    dict["name"] = recipe.name;
    dict["levels"] = std::move(levels);
    return dict;
}

// A missing key is not an error: {} gives a recipe named "My Glyph" without levels. A key of the
// wrong type throws, with a message that leaves out the file, since load_recipe() adds it.
GlyphRecipe recipe_from_dict(const ordered_json& dict) {
    if (!dict.is_object()) throw Error("the file does not hold a JSON object");
    GlyphRecipe recipe{.name = "My Glyph", .levels = {}};
    if (auto name = dict.find("name"); name != dict.end()) {
        if (!name->is_string())
            throw Error("key \"name\": expected text, found " + describe(*name));
        recipe.name = name->get<std::string>();
    }
    if (auto levels = dict.find("levels"); levels != dict.end()) {
        if (!levels->is_array()) {
            throw Error("key \"levels\": expected a list of levels, found " + describe(*levels));
        }
        // Checked before anything is reserved or any level is read.
        if (levels->size() > MAX_TEMPLATE_LEVELS) {
            throw Error("key \"levels\": the template has " + std::to_string(levels->size()) +
                        " levels; at most " + std::to_string(MAX_TEMPLATE_LEVELS) +
                        " are supported");
        }
        recipe.levels.reserve(levels->size());
        for (std::size_t i = 0; i < levels->size(); ++i)
            recipe.levels.push_back(level_from_json(i, (*levels)[i]));
    }
    return recipe;
}

void save_recipe(const GlyphRecipe& recipe, const std::filesystem::path& path) {
    // Invalid UTF-8 in a name becomes U+FFFD rather than failing the save.
    const std::string text =
        recipe_to_dict(recipe).dump(2, ' ', true, ordered_json::error_handler_t::replace);
    // The text is complete before the target is touched, so a failure while building it leaves an
    // existing template as it was.
    write_file_atomically(path, text);
}

GlyphRecipe load_recipe(const std::filesystem::path& path) {
    // Stays outside the try block because its errors already name the file; inside, they would get
    // a second prefix.
    const std::string text = read_template_file(path);
    // A blank file gets a message of its own instead of the parser's complaint about unexpected
    // input.
    if (text.find_first_not_of(" \t\r\n") == std::string::npos)
        throw Error("Cannot load glyph template " + path.filename().string() +
                    ": the file is empty");
    // Both handlers put the file name in front. JSON exceptions also pass through user_message(),
    // while the Errors thrown by the level and key checks already hold plain wording.
    try {
        return recipe_from_dict(parse_template(text));
    } catch (const nlohmann::json::exception& error) {
        throw Error("Cannot load glyph template " + path.filename().string() + ": " +
                    user_message(error));
    } catch (const Error& error) {
        throw Error("Cannot load glyph template " + path.filename().string() + ": " + error.what());
    }
}

}  // namespace solvane
