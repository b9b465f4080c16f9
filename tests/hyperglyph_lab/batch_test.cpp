/*
 * Runs whole batches of generated designs in a temporary folder and checks the files, the ratings
 * rows and the random draws behind them. A batch seed yields one seed per design, and that seed
 * drives the explore-or-exploit decision, the recipe and the idle motion in turn. The tests
 * rebuild the expected design by making the same draws in the same order and comparing saved
 * bytes, so an added, dropped or moved draw in the generator fails them. A fixed clock makes names
 * and stamps predictable.
 */
#include "hyperglyph_lab/batch.h"

#include <gtest/gtest.h>

#include <ctime>
#include <set>
#include <span>

#include "core/base/error.h"
#include "core/files/csv_reader.h"
#include "core/files/csv_writer.h"
#include "hyperglyph_lab/design_nodes.h"
#include "hyperglyph_lab/mutate_recipe.h"
#include "hyperglyph_lab/random_recipe.h"
#include "support/temp_dir.h"

namespace solvane {
namespace {

namespace fs = std::filesystem;
using TimePoint = std::chrono::system_clock::time_point;

// 14:15:03 local time on 6 August 2026.
TimePoint fixed_time() {
    // tm counts years from 1900 and months from 0, so 7 is August. Setting tm_isdst to -1 lets
    // mktime() work out daylight saving itself; a fixed 0 could shift the hour in some time zones.
    // As the time is built from local fields, the expected stamps hold in whatever zone the tests
    // run.
    std::tm local{};
    local.tm_year = 2026 - 1900;
    local.tm_mon = 7;
    local.tm_mday = 6;
    local.tm_hour = 14;
    local.tm_min = 15;
    local.tm_sec = 3;
    local.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&local));
}

// Each call gives the same instant, so time stands still for a whole batch and two batches can
// share one second.
BatchClock clock_at(TimePoint when) {
    return [when] { return when; };
}

// Only the program's own Error is turned into text. Another exception type passes through and
// fails the test, and a clean run gives "no error", which matches none of the expected messages.
std::string error_of(const std::function<void()>& action) {
    try {
        action();
    } catch (const Error& error) {
        return error.what();
    }
    return "no error";
}

// A directory is listed in no particular order, so the names are sorted before they are compared.
std::vector<std::string> files_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The design seeds a batch seed yields, in design order.
std::vector<std::uint64_t> design_seeds(std::uint64_t batch_seed, std::size_t count) {
    // One generator is seeded with the batch seed and drawn from once per design, in the range 0
    // to 2^31 - 1. Design i therefore depends on the batch seed and its position, and a longer
    // batch begins with the same seeds as a shorter one.
    Random master(batch_seed);
    std::vector<std::uint64_t> seeds;
    for (std::size_t i = 0; i < count; ++i)
        seeds.push_back(static_cast<std::uint64_t>(master.uniform_int(0, (1LL << 31) - 1)));
    return seeds;
}

// Compares recipes through the real writer, so the tests cover the exact bytes on disk. The
// scratch file is overwritten on each call and lies outside the output folders, where files are
// counted.
std::string recipe_bytes(const GlyphRecipe& recipe, const test::TempDir& dir) {
    const fs::path path = dir / "expected_recipe.json";
    save_recipe(recipe, path);
    return test::read_file(path);
}

class Batch : public ::testing::Test {
  protected:
    // The ratings path, explore ratio and idle motion keep their defaults unless a test sets them.
    // Output folders made here are siblings, so their batches share one ratings.csv in the parent
    // folder.
    BatchSettings settings(std::int64_t count, std::uint64_t seed,
                           const std::string& folder = "out") const {
        return {.branch_levels = 3,
                .max_nodes = 120,
                .count = count,
                .output_folder = dir_ / folder,
                .name_prefix = "hg",
                .seed = seed};
    }

    // A ratings file holding one design of a first batch, rated `rating`.
    RatingsRow rated_design(double rating) const {
        // The parent goes into its own folder, so it adds no files to "out", yet its rating lands
        // in the file that the next batch reads. The returned row was made before the rating was
        // set, so its rating field is still blank.
        const std::vector<RatingsRow> rows =
            generate_batch(settings(1, 500, "parents"), clock_at(fixed_time()));
        RatingsStore(dir_ / "ratings.csv").set_rating(rows[0].at("design_id"), rating);
        return rows[0];
    }

    test::TempDir dir_;
};

TEST_F(Batch, WritesStampedFilesAndOneRatingsRowPerDesign) {
    const std::vector<RatingsRow> rows = generate_batch(settings(3, 11), clock_at(fixed_time()));
    ASSERT_EQ(rows.size(), 3u);
    const fs::path out = dir_ / "out";
    // A stem such as hg_000 is followed directly by the stamp in the recipe's name, and by
    // _hl_node or _hl_tag and then the stamp in the others. Recipes sort first within a design
    // because '2' comes before '_'.
    EXPECT_EQ(files_in(out),
              (std::vector<std::string>{
                  "hg_00020260806141503_recipe.json", "hg_000_hl_node20260806141503.csv",
                  "hg_000_hl_tag20260806141503.csv", "hg_00120260806141503_recipe.json",
                  "hg_001_hl_node20260806141503.csv", "hg_001_hl_tag20260806141503.csv",
                  "hg_00220260806141503_recipe.json", "hg_002_hl_node20260806141503.csv",
                  "hg_002_hl_tag20260806141503.csv"}));
    // The ratings file lies beside the output folder and holds exactly the rows returned.
    EXPECT_EQ(RatingsStore(dir_ / "ratings.csv").load(), rows);

    const std::vector<std::uint64_t> seeds = design_seeds(11, 3);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        const RatingsRow& row = rows[i];
        // A single digit after "hg_00" is enough because these batches hold fewer than ten
        // designs.
        const std::string name = "hg_00" + std::to_string(i);
        // A row carries each ratings field, including the blank ones, so at() below cannot throw
        // for a missing key.
        EXPECT_EQ(row.size(), RATINGS_FIELDS.size());
        EXPECT_EQ(row.at("design_id"), name + "_hl_node20260806141503");
        EXPECT_EQ(row.at("created_at"), "2026-08-06T14:15:03");
        EXPECT_EQ(row.at("node_csv"), (out / (name + "_hl_node20260806141503.csv")).string());
        EXPECT_EQ(row.at("tag_csv"), (out / (name + "_hl_tag20260806141503.csv")).string());
        EXPECT_EQ(row.at("recipe_json"), (out / (name + "20260806141503_recipe.json")).string());
        EXPECT_EQ(row.at("branch_levels"), "3");
        EXPECT_EQ(row.at("requested_max_nodes"), "120");
        EXPECT_EQ(row.at("seed"), std::to_string(seeds[i]));
        EXPECT_EQ(row.at("generation_mode"), "random");
        EXPECT_EQ(row.at("parent_design_id"), "");
        EXPECT_TRUE(row.at("translucent") == "True" || row.at("translucent") == "False");
        // The joined text is empty only if all three fields are, which leaves them free for the
        // person rating.
        EXPECT_EQ(row.at("rating") + row.at("categories") + row.at("notes"), "");

        const NodeList nodes = load_node_csv(row.at("node_csv"));
        EXPECT_EQ(row.at("actual_node_count"), std::to_string(nodes.size()));
        EXPECT_EQ(nodes.front()->id, 1);
        EXPECT_EQ(nodes.front()->parent_id, 0);
        // The recipe's own name has no stamp, unlike the file names.
        EXPECT_EQ(load_recipe(row.at("recipe_json")).name, name);
    }
}

// Without any rating of 7 or more, a design is the random recipe of its own seed: no exploit
// decision is drawn before it. Its nodes get indexes and then idle motion from the same generator.
TEST_F(Batch, WithoutTopDesignsEachDesignIsItsSeedsRandomRecipe) {
    RatingsStore store(dir_ / "ratings.csv");
    // 6.5 falls just short of the limit of 7, so this row must not count as a top design. Its
    // recipe file does not exist, and the batch has to succeed without it.
    store.append({{"design_id", "meh"}, {"recipe_json", "meh.json"}, {"rating", "6.5"}});
    const std::vector<RatingsRow> rows = generate_batch(settings(2, 21), clock_at(fixed_time()));
    const std::vector<std::uint64_t> seeds = design_seeds(21, 2);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        // One generator serves the recipe and then the idle motion. Starting a new one before
        // apply_idle_motion() would give other rates and break the comparison of the node files.
        Random rng(seeds[i]);
        const RandomDesign design = random_recipe(3, 120, rng, "hg_00" + std::to_string(i));
        EXPECT_EQ(test::read_file(rows[i].at("recipe_json")), recipe_bytes(design.recipe, dir_));
        EXPECT_EQ(rows[i].at("geometry_family"), design.metadata.geometry_family);
        EXPECT_EQ(rows[i].at("palette_scheme"), design.metadata.palette_scheme);
        EXPECT_EQ(rows[i].at("translucent"), design.metadata.translucent);

        NodeList nodes = generate_nodes(design.recipe);
        assign_color_index(nodes);
        apply_idle_motion(nodes, rng);
        save_node_csv(nodes, dir_ / "expected_node.csv");
        EXPECT_EQ(test::read_file(rows[i].at("node_csv")),
                  test::read_file(dir_ / "expected_node.csv"));
    }
}

// With fewer than three top designs and no ratio given, the decision is drawn but always explores.
TEST_F(Batch, FewTopDesignsDrawTheDecisionButExplore) {
    const RatingsRow parent = rated_design(9.0);
    const std::vector<RatingsRow> rows = generate_batch(settings(3, 31), clock_at(fixed_time()));
    const std::vector<std::uint64_t> seeds = design_seeds(31, 3);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].at("generation_mode"), "random");
        // The first number is thrown away because the batch spends it on the decision. Without
        // this the recipe would begin one draw too early and nothing after it would match.
        Random rng(seeds[i]);
        (void)rng.uniform01();
        const RandomDesign design = random_recipe(3, 120, rng, "hg_00" + std::to_string(i));
        EXPECT_EQ(test::read_file(rows[i].at("recipe_json")), recipe_bytes(design.recipe, dir_));
    }
}

TEST_F(Batch, ExploitingMutatesARatedDesign) {
    const RatingsRow parent = rated_design(9.0);
    // The source is read back from disk, as the batch knows a parent only through the recipe path
    // in its ratings row.
    const GlyphRecipe source = load_recipe(parent.at("recipe_json"));
    BatchSettings bred = settings(3, 41);
    bred.branch_levels = 5;  // a mutation keeps its source's depth whatever is asked
    // A ratio of 0 forces exploiting, although a single top design would be too few by default.
    bred.explore_ratio = 0.0;
    const std::vector<RatingsRow> rows = generate_batch(bred, clock_at(fixed_time()));
    const std::vector<std::uint64_t> seeds = design_seeds(41, 3);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        const RatingsRow& row = rows[i];
        EXPECT_EQ(row.at("generation_mode"), "mutated");
        EXPECT_EQ(row.at("parent_design_id"), parent.at("design_id"));
        EXPECT_EQ(row.at("geometry_family"), parent.at("geometry_family"));
        EXPECT_EQ(row.at("palette_scheme"), parent.at("palette_scheme"));
        EXPECT_EQ(row.at("translucent"), parent.at("translucent"));
        // The row records the depth that was asked for, 5, while the written recipe keeps the
        // number of levels of its source.
        EXPECT_EQ(row.at("branch_levels"), "5");

        // The draws come in the batch's order: the decision, the choice of parent, then the
        // mutation. The choice is drawn even when 0 is the one possible result, so it has to be
        // repeated here.
        Random rng(seeds[i]);
        (void)rng.uniform01();
        (void)rng.uniform_int(0, 0);  // the choice among one top design
        GlyphRecipe expected = mutate_recipe(source, rng, 120);
        // The name is replaced after mutating, so the file carries the new design's name.
        expected.name = "hg_00" + std::to_string(i);
        const GlyphRecipe written = load_recipe(row.at("recipe_json"));
        EXPECT_EQ(written.levels.size(), source.levels.size());
        EXPECT_EQ(test::read_file(row.at("recipe_json")), recipe_bytes(expected, dir_));
    }
}

TEST_F(Batch, UnusableSourceRecipesFallBackToRandomDesigns) {
    struct Case {
        const char* name;
        std::string recipe_contents;  // empty: no file at all
        bool with_design_id = true;
    };
    // Each source is rated 9 and so gets chosen, but fails at a later point: its file is absent,
    // is cut short, has a number where a list belongs, or its row has no id to record as the
    // parent.
    const std::vector<Case> cases = {
        {"recipe file missing", ""},
        {"recipe does not parse", "{\"levels\": [ {\"count\": "},
        {"recipe of the wrong shape", "{\"levels\": 3}"},
        {"row without design_id", "{\"name\": \"fine\", \"levels\": [{}]}", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder per case keeps one case's ratings file and designs out of the next.
        test::TempDir dir;
        fs::path recipe = dir / "source_recipe.json";
        if (!c.recipe_contents.empty()) dir.write("source_recipe.json", c.recipe_contents);
        const std::string header =
            c.with_design_id ? "design_id,recipe_json,rating\r\n" : "recipe_json,rating\r\n";
        const std::string row = (c.with_design_id ? "src," : "") + recipe.string() + ",9\r\n";
        dir.write("ratings.csv", header + row);

        BatchSettings fallback = settings(2, 51);
        fallback.output_folder = dir / "out";
        // With a ratio of 0 each design tries to exploit first, so a random result here can come
        // only from the fallback.
        fallback.explore_ratio = 0.0;
        const std::vector<RatingsRow> rows = generate_batch(fallback, clock_at(fixed_time()));
        const std::vector<std::uint64_t> seeds = design_seeds(51, 2);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].at("generation_mode"), "random");
            EXPECT_EQ(rows[i].at("parent_design_id"), "");
            // The same generator goes on from where the exploit branch left it.
            Random rng(seeds[i]);
            (void)rng.uniform01();
            (void)rng.uniform_int(0, 0);
            const RandomDesign design = random_recipe(3, 120, rng, "hg_00" + std::to_string(i));
            EXPECT_EQ(test::read_file(rows[i].at("recipe_json")),
                      recipe_bytes(design.recipe, dir_));
        }
    }
}

// Both batches append to one ratings file, but their designs are unrated and so do not affect each
// other. Paths differ by folder, so the contents are compared instead.
TEST_F(Batch, SameSeedGivesTheSameDesignsAndSeeds) {
    const auto first = generate_batch(settings(4, 61, "one"), clock_at(fixed_time()));
    const auto second = generate_batch(settings(4, 61, "two"), clock_at(fixed_time()));
    ASSERT_EQ(first.size(), second.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(first[i].at("seed"), second[i].at("seed"));
        for (const char* file : {"node_csv", "tag_csv", "recipe_json"})
            EXPECT_EQ(test::read_file(first[i].at(file)), test::read_file(second[i].at(file)));
    }
    const auto other = generate_batch(settings(1, 62, "three"), clock_at(fixed_time()));
    EXPECT_NE(other[0].at("seed"), first[0].at("seed"));
}

TEST_F(Batch, TwoBatchesInTheSameSecondNeverOverwriteEachOther) {
    const TimePoint now = fixed_time();
    const auto first = generate_batch(settings(2, 71), clock_at(now));
    // The bytes are kept before the later batches run, so an overwrite would show even if the file
    // names and counts still looked right.
    std::vector<std::string> first_bytes;
    for (const RatingsRow& row : first)
        for (const char* file : {"node_csv", "tag_csv", "recipe_json"})
            first_bytes.push_back(test::read_file(row.at(file)));

    // The stamp 14:15:03 is taken by the first batch, so the second moves on to :04. The third
    // finds :03 and :04 taken and gets :05. The designs of one batch share a stamp.
    const auto second = generate_batch(settings(2, 72), clock_at(now));
    const auto third = generate_batch(settings(1, 73), clock_at(now));
    EXPECT_EQ(second[0].at("design_id"), "hg_000_hl_node20260806141504");
    EXPECT_EQ(second[1].at("design_id"), "hg_001_hl_node20260806141504");
    EXPECT_EQ(second[0].at("recipe_json"),
              (dir_ / "out" / "hg_00020260806141504_recipe.json").string());
    EXPECT_EQ(third[0].at("design_id"), "hg_000_hl_node20260806141505");
    // Only the stamp in the names moves on; created_at keeps the time the clock gave.
    EXPECT_EQ(second[0].at("created_at"), "2026-08-06T14:15:03");  // when it was written

    std::size_t k = 0;
    for (const RatingsRow& row : first)
        for (const char* file : {"node_csv", "tag_csv", "recipe_json"})
            EXPECT_EQ(test::read_file(row.at(file)), first_bytes[k++]) << row.at(file);
    // The batches made 2 + 2 + 1 = 5 designs with three files each, so 15 files mean that none was
    // replaced.
    EXPECT_EQ(files_in(dir_ / "out").size(), 5u * 3u);
    EXPECT_EQ(RatingsStore(dir_ / "ratings.csv").load().size(), 5u);

    // A recipe alone in the way is enough to move the stamp on.
    dir_.write("out/hg_00020260806141506_recipe.json", "{}");
    // Three seconds on, the clock reads 14:15:06. The recipe placed above occupies that stamp for
    // hg_000, so the batch must use :07.
    const auto fourth = generate_batch(settings(1, 74), clock_at(now + std::chrono::seconds(3)));
    EXPECT_EQ(fourth[0].at("design_id"), "hg_000_hl_node20260806141507");
}

TEST_F(Batch, RatingsPathAndIdleMotionFollowTheSettings) {
    BatchSettings custom = settings(1, 81);
    // The test does not create the "elsewhere" folder, so the batch has to do it before writing
    // the ratings.
    custom.ratings_path = dir_ / "elsewhere" / "scores.csv";
    custom.idle_motion = false;
    const auto rows = generate_batch(custom, clock_at(fixed_time()));
    // With a path given, nothing may be written to the default place beside the output folder.
    EXPECT_FALSE(fs::exists(dir_ / "ratings.csv"));
    EXPECT_EQ(RatingsStore(dir_ / "elsewhere" / "scores.csv").load(), rows);
    for (const NodePtr& node : load_node_csv(rows[0].at("node_csv")))
        EXPECT_EQ(node->rotate_rate_x + node->rotate_rate_y + node->rotate_rate_z, 0.0);
}

TEST_F(Batch, FailuresReachTheCaller) {
    // A plain file stands where a parent folder is needed, so creating the output folder has to
    // fail.
    const fs::path file = dir_.write("not_a_folder", "x");
    EXPECT_EQ(error_of([&] {
                  (void)generate_batch({.output_folder = file / "out", .seed = 1},
                                       clock_at(fixed_time()));
              }).rfind("Cannot create the output folder '" + (file / "out").string() + "': ", 0),
              0u);
    dir_.write("ratings.csv", "design_id,rating\r\n\"broken,9\r\n");
    EXPECT_EQ(error_of([&] { (void)generate_batch(settings(1, 2), clock_at(fixed_time())); }),
              (dir_ / "ratings.csv").string() + " line 2: a quoted field is never closed");
}

// A trailing slash must not change the answer: "a/out/" gives the same folder as "a/out", although
// parent_path() alone would strip just the slash. A bare "out" has no parent and gives a path
// relative to the current folder.
TEST(BatchRatingsPath, DefaultsToTheParentOfTheOutputFolder) {
    EXPECT_EQ(default_ratings_path("a/b/out"), fs::path("a/b/ratings.csv"));
    EXPECT_EQ(default_ratings_path("a/out/"), fs::path("a/ratings.csv"));
    EXPECT_EQ(default_ratings_path("out"), fs::path("ratings.csv"));
    EXPECT_EQ(default_ratings_path("/data/round1"), fs::path("/data/ratings.csv"));
}

}  // namespace
}  // namespace solvane
