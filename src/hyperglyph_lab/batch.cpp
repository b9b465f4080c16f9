#include "hyperglyph_lab/batch.h"

#include <cstdio>
#include <ctime>
#include <random>
#include <span>

#include "core/base/error.h"
#include "core/base/path_text.h"
#include "core/base/random.h"
#include "core/files/csv_reader.h"
#include "core/files/csv_writer.h"
#include "core/glyphs/glyph_recipe.h"
#include "hyperglyph_lab/design_nodes.h"
#include "hyperglyph_lab/mutate_recipe.h"
#include "hyperglyph_lab/random_recipe.h"

namespace solvane {

namespace {

namespace fs = std::filesystem;

constexpr std::int64_t DESIGN_SEED_END = std::int64_t{1} << 31;  // design seeds: [0, 2^31)
constexpr double TOP_RATING = 7.0;
constexpr std::size_t TOP_DESIGNS = 10;
constexpr std::size_t EXPLORE_ALL_BELOW = 3;  // top designs needed before any breeding by default
constexpr double EXPLORE_RATIO = 0.4;

// "hyperglyph_007": three digits at least, so the files of a batch sort in design order.
std::string design_name(const std::string& prefix, std::int64_t index) {
    char digits[24];
    std::snprintf(digits, sizeof digits, "%03lld", static_cast<long long>(index));
    return prefix + "_" + digits;
}

std::string iso_local_time(std::chrono::system_clock::time_point when) {
    const std::time_t time = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    localtime_r(&time, &local);
    char text[24];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

std::uint64_t unpredictable_seed() {
    std::random_device device;
    return (std::uint64_t{device()} << 32) | device();
}

struct Design {
    GlyphRecipe recipe;
    DesignMetadata metadata;
};

std::vector<std::int64_t> branch_counts(const GlyphRecipe& recipe) {
    std::vector<std::int64_t> counts;
    for (std::size_t i = 1; i < recipe.levels.size(); ++i) counts.push_back(recipe.levels[i].count);
    return counts;
}

// A variant of a rated design, or nothing when its row or recipe cannot be used: the design is
// then drawn fresh from the same generator.
std::optional<Design> mutated_design(const RatingsRow& source, Random& rng, std::int64_t max_nodes,
                                     const std::string& name) {
    const std::optional<std::string> design_id = ratings_cell(source, "design_id");
    const std::optional<std::string> recipe_path = ratings_cell(source, "recipe_json");
    if (!design_id || !recipe_path || recipe_path->empty()) return std::nullopt;
    GlyphRecipe base;
    try {
        base = load_recipe(path_from_utf8(*recipe_path));
    } catch (const Error&) {
        return std::nullopt;
    }
    GlyphRecipe recipe = mutate_recipe(base, rng, max_nodes);
    // Trimming bounds the branch levels only; a recipe edited to many roots can still be too big.
    if (recipe_node_count(recipe) > MAX_GENERATED_NODES) return std::nullopt;
    recipe.name = name;
    DesignMetadata metadata{.generation_mode = GenerationMode::Mutated,
                            .parent_design_id = *design_id,
                            .geometry_family = ratings_cell(source, "geometry_family").value_or(""),
                            .palette_scheme = ratings_cell(source, "palette_scheme").value_or(""),
                            .translucent = ratings_cell(source, "translucent").value_or(""),
                            .level_counts = branch_counts(recipe)};
    return Design{std::move(recipe), std::move(metadata)};
}

struct DesignFiles {
    fs::path node;
    fs::path tag;
    fs::path recipe;
};

// The stamped files of a design at `when`, or at the first later second none of whose files
// exist yet: two batches with one prefix in the same second must not overwrite each other.
DesignFiles free_design_files(const fs::path& folder, const std::string& name,
                              std::chrono::system_clock::time_point when) {
    for (;; when += std::chrono::seconds(1)) {
        const StampedPaths stamped =
            stamp_node_and_tag_paths(folder / (name + "_hl_node.csv"), when);
        DesignFiles files{stamped.node, *stamped.tag,
                          folder / (name + save_stamp(when) + "_recipe.json")};
        std::error_code ec;
        if (!fs::exists(files.node, ec) && !fs::exists(files.tag, ec) &&
            !fs::exists(files.recipe, ec))
            return files;
    }
}

}  // namespace

fs::path default_ratings_path(const fs::path& output_folder) {
    // "out/" names the folder "out" as "out" does.
    const fs::path folder =
        output_folder.has_filename() ? output_folder : output_folder.parent_path();
    return folder.parent_path() / "ratings.csv";
}

std::vector<RatingsRow> generate_batch(const BatchSettings& settings, const BatchClock& clock) {
    std::error_code ec;
    fs::create_directories(settings.output_folder, ec);
    if (ec) {
        throw Error("Cannot create the output folder '" + path_to_utf8(settings.output_folder) +
                    "': " + ec.message());
    }
    const RatingsStore store(
        settings.ratings_path.value_or(default_ratings_path(settings.output_folder)));
    const std::vector<RatingsRow> top = store.top_designs(TOP_RATING, TOP_DESIGNS);
    const double explore =
        settings.explore_ratio.value_or(top.size() < EXPLORE_ALL_BELOW ? 1.0 : EXPLORE_RATIO);
    Random master(settings.seed.value_or(unpredictable_seed()));

    std::vector<RatingsRow> rows;
    for (std::int64_t i = 0; i < settings.count; ++i) {
        const auto seed = static_cast<std::uint64_t>(master.uniform_int(0, DESIGN_SEED_END - 1));
        Random rng(seed);
        const std::string name = design_name(settings.name_prefix, i);

        std::optional<Design> design;
        // Without top designs there is nothing to breed, and no decision is drawn.
        if (!top.empty() && rng.uniform01() >= explore) {
            const RatingsRow& source = rng.choice(std::span<const RatingsRow>(top));
            design = mutated_design(source, rng, settings.max_nodes, name);
        }
        if (!design) {
            RandomDesign fresh =
                random_recipe(settings.branch_levels, settings.max_nodes, rng, name);
            design = Design{std::move(fresh.recipe), std::move(fresh.metadata)};
        }

        // Random placements (bred from hand-edited recipes) draw from a generator of their own,
        // so the design's generator goes on to idle motion exactly as without them.
        Random placement(seed);
        NodeList nodes = generate_nodes(design->recipe, placement);
        assign_color_index(nodes);
        if (settings.idle_motion) apply_idle_motion(nodes, rng);

        const auto now = clock();
        const DesignFiles files = free_design_files(settings.output_folder, name, now);
        save_node_csv(nodes, files.node);
        save_tag_csv(nodes, files.tag);
        save_recipe(design->recipe, files.recipe);

        const DesignMetadata& metadata = design->metadata;
        RatingsRow row{
            {"design_id", path_to_utf8(files.node.stem())},
            {"created_at", iso_local_time(now)},
            {"node_csv", path_to_utf8(files.node)},
            {"tag_csv", path_to_utf8(files.tag)},
            {"recipe_json", path_to_utf8(files.recipe)},
            {"branch_levels", std::to_string(settings.branch_levels)},
            {"requested_max_nodes", std::to_string(settings.max_nodes)},
            {"actual_node_count", std::to_string(nodes.size())},
            {"seed", std::to_string(seed)},
            {"generation_mode", std::string(generation_mode_text(metadata.generation_mode))},
            {"parent_design_id", metadata.parent_design_id},
            {"geometry_family", metadata.geometry_family},
            {"palette_scheme", metadata.palette_scheme},
            {"translucent", metadata.translucent},
            {"rating", ""},
            {"categories", ""},
            {"notes", ""},
        };
        store.append(row);
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace solvane
