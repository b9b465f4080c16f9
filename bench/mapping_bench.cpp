// Mapping, filtering, search and label decluttering on a 1,000,000-node tree made here: a World
// row and glyphs ten to a parent, each with a label and two extra columns as a loaded file keeps
// them (one shared table): `bytes` (whole numbers over nine decades) and `kind` (eight texts).
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/mapping/apply_mapping.h"
#include "core/mapping/label_declutter.h"
#include "core/mapping/node_filter.h"
#include "core/mapping/search_index.h"
#include "core/mapping/tree_index.h"

namespace solvane::bench {
namespace {

constexpr std::size_t SCENE_NODES = 1000000;

const NodeList& million_node_tree() {
    static const NodeList nodes = [] {
        NodeList made = allocate_nodes(SCENE_NODES);
        auto table = std::make_shared<ExtrasTable>();
        ExtrasTable::Cells<std::int64_t> bytes;
        ExtrasTable::Cells<ExtraValue> kinds;
        bytes.reserve(SCENE_NODES);
        kinds.reserve(SCENE_NODES);
        const char* kind_names[] = {"file", "dir",   "link", "image",
                                    "text", "video", "code", "other"};
        std::mt19937_64 random(37);
        std::uniform_real_distribution<double> decades(0.0, 9.0);
        for (std::size_t row = 0; row < SCENE_NODES; ++row) {
            Node& node = *made[row];
            node.id = static_cast<std::int64_t>(row) + 1;
            node.type = row == 0 ? NODE_TYPE_WORLD : NODE_TYPE_GLYPH;
            node.parent_id = row <= 1 ? 0 : static_cast<std::int64_t>((row - 2) / 10) + 2;
            node.scale_x = node.scale_y = node.scale_z = 1.0;
            node.text = "file" + std::to_string(row) + ".dat";
            bytes.push_back(static_cast<std::int64_t>(std::pow(10.0, decades(random))));
            kinds.push_back(kind_names[random() % 8]);
        }
        table->columns.push_back({ExtraKey("bytes"), std::move(bytes)});
        table->columns.push_back({ExtraKey("kind"), std::move(kinds)});
        table->index_columns();
        for (std::size_t row = 0; row < SCENE_NODES; ++row) made[row]->extras = Extras(table, row);
        return made;
    }();
    return nodes;
}

// Colour by `bytes`, from the column to the edited colour fields of every glyph.
void BM_map_color_numeric_1M(benchmark::State& state) {
    const NodeList& nodes = million_node_tree();
    MappingSettings settings;
    settings.column = extra_column("bytes");
    settings.transform = static_cast<ScaleTransform>(state.range(0));
    std::size_t changed = 0;
    for (auto _ : state) {
        const MappingResult result = compute_mapping(nodes, settings);
        changed = result.ids.size();
        benchmark::DoNotOptimize(result.edits.numbers.data());
    }
    state.SetLabel(std::string(SCALE_TRANSFORM_NAMES[state.range(0)]) + ", " +
                   std::to_string(changed) + " nodes recoloured");
}
BENCHMARK(BM_map_color_numeric_1M)
    ->Arg(static_cast<int>(ScaleTransform::Linear))
    ->Arg(static_cast<int>(ScaleTransform::Log))
    ->Arg(static_cast<int>(ScaleTransform::Quantile))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_map_color_categorical_1M(benchmark::State& state) {
    const NodeList& nodes = million_node_tree();
    MappingSettings settings;
    settings.column = extra_column("kind");
    settings.kind = ScaleKind::Categorical;
    settings.palette = Palette::OkabeIto;
    for (auto _ : state) benchmark::DoNotOptimize(compute_mapping(nodes, settings).ids.data());
}
BENCHMARK(BM_map_color_categorical_1M)->Unit(benchmark::kMillisecond)->UseRealTime();

// Select By `bytes` between 1,000 and 1,000,000: a third of the scene.
void BM_filter_range_1M(benchmark::State& state) {
    const NodeList& nodes = million_node_tree();
    const NodeFilter filter{.column = extra_column("bytes"),
                            .op = FilterOp::Between,
                            .value = "1000",
                            .second_value = "1000000"};
    std::size_t matching = 0;
    for (auto _ : state) {
        const FilterResult result = filter_nodes(nodes, filter);
        matching = result.ids.size();
        benchmark::DoNotOptimize(result.matches.data());
    }
    state.SetLabel(std::to_string(matching) + " matching");
}
BENCHMARK(BM_filter_range_1M)->Unit(benchmark::kMillisecond)->UseRealTime();

// A query typed into the find field and F3 from the current match: the search over the index
// (built once per scene change, timed below) and the step.
void BM_search_next_1M(benchmark::State& state) {
    const NodeList& nodes = million_node_tree();
    const SearchIndex index(nodes);
    std::optional<std::int64_t> current = 500000;
    std::size_t found = 0;
    for (auto _ : state) {
        const SearchMatches matches = index.find("LE12345");
        current = matches.next(current);
        found = matches.count();
        benchmark::DoNotOptimize(current);
    }
    state.SetLabel(std::to_string(found) + " matches");
}
BENCHMARK(BM_search_next_1M)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_search_index_1M(benchmark::State& state) {
    const NodeList& nodes = million_node_tree();
    for (auto _ : state) {
        const SearchIndex index(nodes);
        benchmark::DoNotOptimize(index.memory_bytes());
    }
}
BENCHMARK(BM_search_index_1M)->Unit(benchmark::kMillisecond)->UseRealTime();

// The Map panel's column list with types, and the value completion of a text column.
void BM_list_columns_1M(benchmark::State& state) {
    const NodeList& nodes = million_node_tree();
    for (auto _ : state) benchmark::DoNotOptimize(list_columns(nodes).data());
}
BENCHMARK(BM_list_columns_1M)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_distinct_values_1M(benchmark::State& state) {
    const NodeList& nodes = million_node_tree();
    for (auto _ : state)
        benchmark::DoNotOptimize(distinct_values(nodes, extra_column("kind")).data());
}
BENCHMARK(BM_distinct_values_1M)->Unit(benchmark::kMillisecond)->UseRealTime();

// Collapse to depth 3 from scratch: the tree measured, the ids chosen, the hidden rows found.
void BM_collapse_to_depth_1M(benchmark::State& state) {
    const NodeList& nodes = million_node_tree();
    for (auto _ : state) {
        const TreeIndex tree(nodes);
        const std::vector<std::int64_t> ids = collapse_to_depth(nodes, tree, 3);
        const CollapseResult result = collapse_subtrees(nodes, tree, {ids.begin(), ids.end()});
        benchmark::DoNotOptimize(result.hidden.data());
    }
}
BENCHMARK(BM_collapse_to_depth_1M)->Unit(benchmark::kMillisecond)->UseRealTime();

// 5,000 label boxes over a 1920 x 1080 view, some pinned, some selected.
void BM_declutter_labels_5000(benchmark::State& state) {
    std::mt19937 random(5);
    std::uniform_int_distribution<int> x(0, 1900), y(0, 1070), width(30, 160);
    std::uniform_real_distribution<double> size(0.0, 80.0);
    std::vector<LabelCandidate> candidates;
    for (int i = 0; i < 5000; ++i)
        candidates.push_back(
            {{x(random), y(random), width(random), 15}, i % 100 == 0, i % 40 == 0, size(random)});
    std::size_t kept = 0;
    for (auto _ : state) {
        const std::vector<std::size_t> drawn = declutter_labels(candidates);
        kept = drawn.size();
        benchmark::DoNotOptimize(drawn.data());
    }
    state.SetLabel(std::to_string(kept) + " kept");
}
BENCHMARK(BM_declutter_labels_5000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace solvane::bench
