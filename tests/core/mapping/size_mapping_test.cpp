#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/editing/scene_change.h"
#include "core/mapping/apply_mapping.h"
#include "core/mapping/mapping_change.h"
#include "core/mapping/mapping_store.h"
#include "core/records/node_columns.h"
#include "mapping_test_scene.h"

namespace solvane {
namespace {

using test::make_node;
using test::world_scale;

constexpr double CHILD_SCALE = 0.44;  // what the tree layout gives each level

// World (100) > root 1 > {2, 3} > {4, 5 below 2; 6 below 3}: laid out with children at a relative
// scale of CHILD_SCALE, each carrying `bytes` (nullopt: no such column; NaN: an empty cell).
NodeList tree_scene(const std::vector<std::optional<double>>& bytes) {
    const std::vector<std::int64_t> parents = {100, 1, 1, 2, 2, 3};
    NodeList nodes;
    nodes.push_back(make_node(100, 0, Vec3::Zero(), NODE_TYPE_WORLD));
    for (std::size_t i = 0; i < parents.size(); ++i) {
        NodePtr node = make_node(static_cast<std::int64_t>(i + 1), parents[i]);
        if (i > 0) node->scale_x = node->scale_y = node->scale_z = CHILD_SCALE;
        if (bytes[i]) {
            if (std::isnan(*bytes[i]))
                node->extras.set("bytes", ExtraValue());
            else
                node->extras.set("bytes", *bytes[i]);
        }
        nodes.push_back(node);
    }
    return nodes;
}

MappingSettings size_by_bytes(double lower_size, double upper_size,
                              ScaleTransform transform = ScaleTransform::Linear) {
    MappingSettings settings;
    settings.column = extra_column("bytes");
    settings.target = MapTarget::Size;
    settings.kind = ScaleKind::Numeric;
    settings.transform = transform;
    settings.size_min = lower_size;
    settings.size_max = upper_size;
    return settings;
}

std::vector<double> world_scales(const NodeList& nodes) {
    std::vector<double> scales;
    for (std::size_t row = 0; row < nodes.size(); ++row) scales.push_back(world_scale(nodes, row));
    return scales;
}

// bytes 1000 at the root down to 0 at a leaf: linear over 0..1000, sizes 0.5..3.
const std::vector<std::optional<double>> BYTES = {1000.0, 600.0, 400.0, 200.0, 100.0, 0.0};

double factor_of(double bytes) {
    return 0.5 + bytes / 1000.0 * 2.5;
}

TEST(SizeMapping, WorldSizesFollowTheFactorWithoutCompounding) {
    NodeList nodes = tree_scene(BYTES);
    const std::vector<double> laid = world_scales(nodes);
    const Legend legend = apply_mapping(nodes, size_by_bytes(0.5, 3.0));
    EXPECT_EQ(legend.mapped, 6u);
    EXPECT_EQ(world_scale(nodes, 0), 1.0);  // the World row is no glyph
    for (std::size_t i = 0; i < BYTES.size(); ++i) {
        const std::size_t row = i + 1;
        SCOPED_TRACE(row);
        EXPECT_NEAR(world_scale(nodes, row), laid[row] * factor_of(*BYTES[i]), 1e-12);
        EXPECT_EQ(nodes[row]->scale_y, nodes[row]->scale_x);
        EXPECT_EQ(nodes[row]->scale_z, nodes[row]->scale_x);
    }
    // The biggest leaf stays below the biggest factor times its laid-out size.
    EXPECT_LT(world_scale(nodes, 4), 3.0 * laid[4]);
    // The size key still speaks of the factors.
    ASSERT_FALSE(legend.sizes.empty());
    EXPECT_EQ(legend.sizes.front().size, 0.5);
    EXPECT_EQ(legend.sizes.back().size, 3.0);
}

TEST(SizeMapping, ApplyingAgainChangesNothing) {
    NodeList nodes = tree_scene(BYTES);
    const MappingSettings settings = size_by_bytes(0.5, 3.0, ScaleTransform::Sqrt);
    (void)apply_mapping(nodes, settings);
    std::vector<double> once;
    for (const NodePtr& node : nodes) once.push_back(node->scale_x);

    const MappingChange again = mapping_change(nodes, settings);
    // Only the World row's saved copy is written, and it already holds these settings.
    for (const auto& step : again.change.steps) {
        if (const auto* edits = std::get_if<FieldEdits>(&step)) {
            for (const auto& column : edits->numbers)
                EXPECT_NE(node_fields()[column.field].name, "scale_x");
        }
    }
    (void)apply_mapping(nodes, settings);
    for (std::size_t row = 0; row < nodes.size(); ++row) EXPECT_EQ(nodes[row]->scale_x, once[row]);
}

TEST(SizeMapping, NewSettingsReplaceTheSavedOnes) {
    struct Case {
        const char* name;
        MappingSettings settings;
    };
    const std::vector<Case> cases = {
        {"other limits", size_by_bytes(1.0, 2.0)},
        {"a log scale", size_by_bytes(0.25, 4.0, ScaleTransform::Log)},
        {"quantiles", size_by_bytes(0.5, 3.0, ScaleTransform::Quantile)},
    };
    // Log needs positive values: shift the leaf off zero for every case alike.
    std::vector<std::optional<double>> bytes = BYTES;
    bytes.back() = 10.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NodeList mapped = tree_scene(bytes);
        (void)apply_mapping(mapped, size_by_bytes(0.5, 3.0));
        (void)apply_mapping(mapped, c.settings);
        NodeList fresh = tree_scene(bytes);
        (void)apply_mapping(fresh, c.settings);
        for (std::size_t row = 0; row < fresh.size(); ++row) {
            EXPECT_NEAR(mapped[row]->scale_x, fresh[row]->scale_x, 1e-12) << row;
            EXPECT_NEAR(mapped[row]->scale_z, fresh[row]->scale_z, 1e-12) << row;
        }
    }
}

TEST(SizeMapping, UndoRestoresTheLaidOutSizes) {
    NodeList nodes = tree_scene(BYTES);
    const std::vector<double> laid = world_scales(nodes);
    const MappingChange mapped = mapping_change(nodes, size_by_bytes(0.5, 3.0));
    ASSERT_EQ(mapped.change.steps.size(), 1u);  // fields and the saved copy in one edit
    apply_change(nodes, mapped.change);
    revert_change(nodes, mapped.change);
    EXPECT_EQ(world_scales(nodes), laid);
    EXPECT_EQ(stored_mapping(*nodes[0], MapTarget::Size), std::nullopt);
}

TEST(SizeMapping, MissingValuesAndRecordsWithoutTheColumn) {
    // Node 2 has an empty cell (missing), node 3 no column at all (left alone, factor 1).
    const double nan = test::NAN_VALUE;
    NodeList nodes = tree_scene({1000.0, nan, std::nullopt, 200.0, 100.0, 0.0});
    const std::vector<double> laid = world_scales(nodes);
    MappingSettings settings = size_by_bytes(0.5, 3.0);
    settings.missing_size = 0.25;
    const Legend legend = apply_mapping(nodes, settings);
    EXPECT_EQ(legend.missing, 1u);
    EXPECT_EQ(legend.mapped, 4u);
    const std::vector<double> factors = {3.0, 0.25, 1.0, factor_of(200), factor_of(100), 0.5};
    for (std::size_t i = 0; i < factors.size(); ++i)
        EXPECT_NEAR(world_scale(nodes, i + 1), laid[i + 1] * factors[i], 1e-12) << i + 1;
    // Left alone in the world, but its scale undoes its parent's factor.
    EXPECT_NEAR(nodes[3]->scale_x, CHILD_SCALE / 3.0, 1e-12);
}

TEST(SizeMapping, FlatSceneOfUnitNodesTakesTheFactorsAsScales) {
    // Children of the World row (no factor of its own) and roots alike.
    NodeList nodes = test::scene_with("bytes", {test::num(0), test::num(500), test::num(1000)});
    nodes[2]->parent_id = 100;
    (void)apply_mapping(nodes, size_by_bytes(0.5, 3.0));
    EXPECT_EQ(nodes[1]->scale_x, 0.5);
    EXPECT_EQ(nodes[2]->scale_x, 1.75);
    EXPECT_EQ(nodes[3]->scale_x, 3.0);
    EXPECT_EQ(nodes[0]->scale_x, 1.0);  // the World row keeps its own
}

}  // namespace
}  // namespace solvane
