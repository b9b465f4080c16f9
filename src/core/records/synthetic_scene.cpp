/*
 * Generates a random node CSV row by row, straight to a stream; only the ids of the leaves pile up
 * in memory. SceneWriter owns the random generator, the row count that gives out ids and the row
 * limit, and the functions around it fill a Row and hand it to add. The order matters: header,
 * World, grids with pins, trees up to a lowered limit, then links, which need the leaf ids the
 * trees collected. Everything draws from one sequence, so adding, dropping or moving a draw
 * changes what follows it for the same seed.
 */
#include "core/records/synthetic_scene.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "core/base/error.h"
#include "core/base/path_text.h"
#include "core/base/random.h"

namespace solvane {

namespace {

constexpr std::array<const char*, 30> HEADER{
    "id",          "type",         "parent_id",    "branch_level", "translate_x",  "translate_y",
    "translate_z", "rotate_x",     "rotate_y",     "rotate_z",     "scale_x",      "scale_y",
    "scale_z",     "color_r",      "color_g",      "color_b",      "color_a",      "geometry",
    "hide",        "topo",         "ratio",        "topo_scale",   "facet",        "rotation_mode",
    "child_id",    "trigger_lo_x", "trigger_hi_x", "trigger_lo_y", "trigger_hi_y", "text"};

// Every topology but Video, whose children wait for a video that a generated scene has not.
constexpr std::array<int, 17> TOPOLOGIES{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 17};
// The solid shapes; wire forms, lines and meshes are left to the editors.
constexpr std::array<int, 13> SOLIDS{1, 3, 5, 7, 9, 11, 13, 15, 16, 19, 24, 25, 26};
constexpr std::array<int, 3> LINK_SHAPES{27, 28, 19};
constexpr std::array<const char*, 5> CATEGORIES{"alpha", "beta", "gamma", "delta", "epsilon"};

// Shared by the World row, the globe grid and the `spheres` option, so all three change with it.
constexpr int SPHERE = 3;
constexpr int CHILDREN_PER_PARENT = 6;
constexpr int PINS_PER_GRID = 40;
constexpr std::int64_t LINK_SHARE_DIVISOR = 50;  // 2 % of the rows
constexpr double TAGGED_SHARE = 0.05;
constexpr double ORTAVO_SCALE = 1.0 / 180.0;

// One row of the file. Triggers are written only by grids; elsewhere they read as plain zeros.
struct Row {
    // The defaults describe a glyph. SceneWriter::add counts 5 as a glyph, 6 as a grid and 7 as a
    // link.
    std::int64_t type = 5;
    // 0 stands for no parent, which is free for that use because ids start at 1.
    std::int64_t parent = 0;
    std::int64_t level = 0;
    std::array<double, 3> translate{};
    std::array<double, 3> rotate{};
    std::array<double, 3> scale{1.0, 1.0, 1.0};
    std::array<int, 4> color{0, 0, 0, 255};
    int geometry = 0;
    int topo = 0;
    double ratio = 0.1;
    double topo_scale = 1.0;
    int facet = 1;
    int rotation_mode = 0;
    // Links put the id of their second leaf here; other rows keep 0.
    std::int64_t child = 0;
    bool has_triggers = false;
    std::array<double, 4> triggers{};
    bool tagged = false;
};

// Numbers the rows and formats each in one reused line buffer. Fields are written by position, so
// the order of the puts in add must match HEADER, with the two extra columns last. It keeps
// references to the stream and the options, so both must outlive it.
class SceneWriter {
  public:
    SceneWriter(std::ostream& out, const SyntheticSceneOptions& options)
        : out_(out), options_(options), random_(options.seed), limit_(options.nodes) {}

    // Rows are written up to the limit, the whole scene unless a part of it is being made.
    [[nodiscard]] bool full() const { return counts_.rows >= limit_; }
    // The limit may fall below the rows already written, and full then simply holds: with 60 nodes
    // the pins reach row 60 before the limit drops to 59.
    void set_limit(std::int64_t rows) { limit_ = std::min(rows, options_.nodes); }
    [[nodiscard]] const SyntheticSceneCounts& counts() const { return counts_; }
    [[nodiscard]] Random& random() { return random_; }
    [[nodiscard]] int tree_depth() const { return options_.tree_depth; }

    void header() {
        line_.clear();
        for (std::size_t i = 0; i < HEADER.size(); ++i) {
            if (i > 0) line_ += ',';
            line_ += HEADER[i];
        }
        if (options_.extra_columns) line_ += ",weight,category";
        line_ += "\r\n";
        out_ << line_;
    }

    // Writes the row unless the scene is full and returns its id, or 0 when it was not written.
    std::int64_t add(Row row) {
        if (full()) return 0;
        row.rotation_mode = static_cast<int>(random_.uniform_int(0, 1));
        // Replaces the shape only after the caller has drawn one, so the option leaves the random
        // sequence, and with it all other values, unchanged.
        if (options_.spheres && row.type == 5) row.geometry = SPHERE;
        // The id is the count including this row, so ids run from 1 without gaps and match the
        // order in the file.
        const std::int64_t id = ++counts_.rows;
        if (row.type == 6) ++counts_.grids;
        if (row.type == 7) ++counts_.links;
        if (row.type == 5) ++counts_.glyphs;
        line_.clear();
        put(id);
        put(row.type);
        put(row.parent);
        put(row.level);
        for (double v : row.translate) put(v);
        for (double v : row.rotate) put(v);
        for (double v : row.scale) put(v);
        for (int v : row.color) put(v);
        put(row.geometry);
        // Fills the `hide` column, which has no field in Row.
        put(0);
        put(row.topo);
        put(row.ratio);
        put(row.topo_scale);
        put(row.facet);
        put(row.rotation_mode);
        put(row.child);
        for (double v : row.triggers) row.has_triggers ? put(v) : put(0);
        // `text` is the last fixed column, so it gets no comma of its own; an untagged row leaves
        // it empty.
        if (row.tagged) {
            ++counts_.tagged;
            line_ += "node ";
            line_ += std::to_string(id);
        }
        // These draws use the shared sequence, so turning the extra columns on also changes the
        // random values of the rows after this one.
        if (options_.extra_columns) {
            line_ += ',';
            put_bare(random_.uniform_real(0.0, 100.0));
            line_ += ',';
            line_ += random_.choice(std::span<const char* const>(CATEGORIES));
        }
        line_ += "\r\n";
        out_ << line_;
        return id;
    }

  private:
    void put(std::int64_t value) {
        // An int64 takes at most 20 characters with its sign, so the conversion always fits.
        char buffer[24];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
        line_.append(buffer, end);
        line_ += ',';
    }
    // Without this overload an int argument would be ambiguous between the int64 and double
    // versions.
    void put(int value) { put(static_cast<std::int64_t>(value)); }
    void put(double value) {
        put_bare(value);
        line_ += ',';
    }
    // Six decimals at most, and always a point, so that every real column reads as reals.
    void put_bare(double value) {
        // For example 1/180 becomes 0.005556, 2 becomes "2" and gains ".0" below, and 0.00005
        // becomes "5e-05", which the test for an "e" leaves alone.
        double rounded = std::round(value * 1e6) / 1e6;
        if (rounded == 0.0) rounded = 0.0;  // no "-0.0"
        char buffer[40];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, rounded).ptr;
        const std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
        line_ += text;
        if (text.find_first_of(".e") == std::string_view::npos) line_ += ".0";
    }

    std::ostream& out_;
    const SyntheticSceneOptions& options_;
    Random random_;
    std::int64_t limit_;
    SyntheticSceneCounts counts_;
    std::string line_;
};

double uniform(Random& random, double lo, double hi) {
    return random.uniform_real(lo, hi);
}

int channel(Random& random) {
    return static_cast<int>(random.uniform_int(0, 255));
}

// One glyph tree, depth first, children spread over the parent's topology.
void write_tree(SceneWriter& scene, std::int64_t parent, int level,
                std::vector<std::int64_t>& leaves) {
    Random& random = scene.random();
    Row row;
    row.parent = parent;
    row.level = level;
    // A braced list is evaluated from left to right, so x, y and z take their draws in that order
    // on every compiler; function arguments would have no such fixed order.
    if (parent != 0)
        row.translate = {uniform(random, -180, 180), uniform(random, -90, 90),
                         uniform(random, 0, 2)};
    else
        row.translate = {uniform(random, -2000, 2000), uniform(random, -2000, 2000),
                         uniform(random, 0, 2)};
    for (double& angle : row.rotate) angle = uniform(random, -180, 180);
    for (double& axis : row.scale) axis = uniform(random, 0.3, 2.0);
    row.color = {channel(random), channel(random), channel(random), 255};
    row.geometry = random.choice(std::span<const int>(SOLIDS));
    row.topo = random.choice(std::span<const int>(TOPOLOGIES));
    row.ratio = uniform(random, 0.05, 0.3);
    // Both bounds are included, so one row in four on average gets the small scale.
    row.topo_scale = random.uniform_int(0, 3) == 3 ? ORTAVO_SCALE : 1.0;
    row.facet = static_cast<int>(random.uniform_int(1, 6));
    row.tagged = random.uniform01() < TAGGED_SHARE;
    const std::int64_t id = scene.add(row);
    if (id == 0) return;
    // At the default depth of 3 a whole tree has 1 + 6 + 36 + 216 = 259 rows, 216 of them leaves.
    // Only rows at full depth are recorded, so a tree cut short may add no leaf, and at depth 0
    // each root is one.
    if (level < scene.tree_depth()) {
        for (int i = 0; i < CHILDREN_PER_PARENT && !scene.full(); ++i)
            write_tree(scene, id, level + 1, leaves);
    } else {
        leaves.push_back(id);
    }
}

// Writes both grids before any pin, so in a scene with room for them the grids are rows 2 and 3
// and the pins rows 4 to 83.
void write_grids(SceneWriter& scene) {
    Random& random = scene.random();
    struct GridShape {
        int geometry;
        std::array<double, 4> window;
    };
    constexpr std::array<GridShape, 2> GRIDS{{
        {20, {-30.0, 30.0, -20.0, 20.0}},        // a flat regional map
        {SPHERE, {-180.0, 180.0, -90.0, 90.0}},  // a globe
    }};
    std::vector<std::int64_t> grids;
    for (const GridShape& shape : GRIDS) {
        Row grid;
        grid.type = 6;
        grid.geometry = shape.geometry;
        grid.translate = {uniform(random, -500, 500), uniform(random, -500, 500), 0.0};
        grid.rotate = {0.0, 0.0, uniform(random, 0, 90)};
        grid.scale = {2.0, 2.0, 1.0};
        grid.color = {90, 120, 160, 255};
        grid.has_triggers = true;
        grid.triggers = shape.window;
        grids.push_back(scene.add(grid));
    }
    for (std::int64_t grid : grids) {
        // 0 means the scene was full before this grid was written, so no row exists for pins to
        // name as parent.
        if (grid == 0) continue;
        for (int i = 0; i < PINS_PER_GRID; ++i) {
            Row pin;
            pin.parent = grid;
            pin.level = 1;
            // These ranges are the flat map's window and lie well inside the globe's, so pins fall
            // within either one.
            pin.translate = {uniform(random, -30, 30), uniform(random, -20, 20), 0.0};
            pin.color = {250, 200, 60, 255};
            pin.geometry = 16;
            scene.add(pin);
        }
    }
}

// Both bounds are inclusive. The one on depth also keeps write_tree to at most 13 nested calls.
void check_size(const SyntheticSceneOptions& options) {
    if (options.nodes < 1 || options.nodes > SYNTHETIC_SCENE_MAX_NODES)
        throw Error("A synthetic scene has from 1 to " + std::to_string(SYNTHETIC_SCENE_MAX_NODES) +
                    " nodes, not " + std::to_string(options.nodes) + ".");
    if (options.tree_depth < 0 || options.tree_depth > SYNTHETIC_TREE_DEPTH_MAX)
        throw Error(
            "A synthetic scene's trees are from 0 to " + std::to_string(SYNTHETIC_TREE_DEPTH_MAX) +
            " levels deep below their roots, not " + std::to_string(options.tree_depth) + ".");
}

}  // namespace

SyntheticSceneCounts write_synthetic_scene(std::ostream& out,
                                           const SyntheticSceneOptions& options) {
    check_size(options);
    SceneWriter scene(out, options);
    scene.header();

    Row world;
    world.type = 0;
    world.color = {20, 20, 31, 255};
    world.geometry = SPHERE;
    scene.add(world);
    write_grids(scene);

    std::vector<std::int64_t> leaves;
    // 1000 nodes end the forest at row 980 and leave 20 links; below 50 nodes the division gives 0
    // and no row is set aside.
    const std::int64_t forest_rows = options.nodes - options.nodes / LINK_SHARE_DIVISOR;
    // The last tree is cut short where the forest ends, so that links are exactly the rest.
    scene.set_limit(forest_rows);
    while (!scene.full()) write_tree(scene, 0, 0, leaves);
    scene.set_limit(options.nodes);
    // A scene too small for two leaves fills up with more trees instead of links.
    while (!scene.full() && leaves.size() < 2) write_tree(scene, 0, 0, leaves);
    Random& random = scene.random();
    // The loop below runs only with at least two leaves, since the one above otherwise ends with a
    // full scene; its draws therefore never get a negative upper bound.
    const auto last_leaf = static_cast<std::int64_t>(leaves.size()) - 1;
    while (!scene.full()) {
        const auto a = static_cast<std::size_t>(random.uniform_int(0, last_leaf));
        // Draws from one leaf fewer and then steps over a, so a link never joins a leaf to itself.
        // With five leaves and a = 2, draws 0 and 1 stay while 2 and 3 become 3 and 4.
        auto b = static_cast<std::size_t>(random.uniform_int(0, last_leaf - 1));
        if (b >= a) ++b;
        Row link;
        link.type = 7;
        link.parent = leaves[a];
        link.level = scene.tree_depth() + 1;
        link.child = leaves[b];
        link.geometry = random.choice(std::span<const int>(LINK_SHAPES));
        link.color = {200, 200, 200, 255};
        link.ratio = 0.05;
        scene.add(link);
    }
    return scene.counts();
}

SyntheticSceneCounts write_synthetic_scene(const std::filesystem::path& path,
                                           const SyntheticSceneOptions& options) {
    // Checked before opening, because opening empties the file: rejected options leave an existing
    // one as it was.
    check_size(options);
    // Binary mode keeps the CRLF ends as written; text mode on Windows would turn each into CR CR
    // LF.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw Error("Cannot write " + path_to_utf8(path) + ": the file cannot be created.");
    const SyntheticSceneCounts counts = write_synthetic_scene(out, options);
    // Pushes out what is still buffered, so that a late write failure shows in the stream state
    // tested next.
    out.flush();
    if (!out) throw Error("Cannot write " + path_to_utf8(path) + ": the disk refused the data.");
    return counts;
}

}  // namespace solvane
