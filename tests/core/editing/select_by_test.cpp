/*
 * Checks selecting nodes by a shared value: which node types take part, which distinct values a
 * criterion offers, and which ids match one of them. Both queries run over one small scene in
 * which the world, camera and grid rows carry values of their own, and those rows must show up in
 * neither result.
 */
#include "core/editing/select_by.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/test_nodes.h"

namespace solvane {
namespace {

using test::make_node;
using ::testing::ElementsAreArray;

NodePtr glyph(std::int64_t id, std::int64_t type, std::int64_t level, std::int64_t geometry,
              std::int64_t topo) {
    NodePtr node = make_node(id, 0, Vec3::Zero(), type);
    node->branch_level = level;
    node->geometry = geometry;
    node->topo = topo;
    return node;
}

// World, camera and grid rows hold values no glyph has, so leaking them would show.
NodeList scene() {
    return {glyph(1, NODE_TYPE_WORLD, 9, 9, 9), glyph(2, NODE_TYPE_CAMERA, 8, 8, 8),
            glyph(3, NODE_TYPE_GRID, 7, 7, 7),  glyph(4, NODE_TYPE_GLYPH, 0, 3, 1),
            glyph(5, NODE_TYPE_GLYPH, 1, 0, 1), glyph(6, NODE_TYPE_LINK, 2, 27, 0),
            glyph(7, NODE_TYPE_GLYPH, 1, 3, 2)};
}

TEST(SelectBy, OnlyGlyphsAreBulkSelectable) {
    const struct {
        std::int64_t type;
        bool selectable;
    } cases[] = {{NODE_TYPE_WORLD, false}, {NODE_TYPE_CAMERA, false}, {NODE_TYPE_GRID, false},
                 {NODE_TYPE_GLYPH, true},  {NODE_TYPE_LINK, true},    {3, true}};
    // The three scene row types are refused, while links and the bare number 3 pass.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(is_bulk_selectable(c.type), c.selectable);
    }
}

TEST(SelectBy, ValuesAndMatchesPerCriterion) {
    const struct {
        SelectCriterion criterion;
        std::vector<std::int64_t> values;
        std::int64_t value;
        std::vector<std::int64_t> ids;
    } cases[] = {
        {SelectCriterion::BranchLevel, {0, 1, 2}, 1, {5, 7}},
        {SelectCriterion::Geometry, {0, 3, 27}, 3, {4, 7}},
        {SelectCriterion::Topology, {0, 1, 2}, 1, {4, 5}},
        {SelectCriterion::Geometry, {0, 3, 27}, 7, {}},
    };
    // Geometry 7 occurs only on the grid row, so that case must match no id.
    const NodeList nodes = scene();
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.criterion));
        // ElementsAreArray also compares order. The scene lists geometry as 3, 0, 27, 3, so {0, 3,
        // 27} means sorted and without repeats.
        EXPECT_THAT(distinct_values(nodes, c.criterion), ElementsAreArray(c.values));
        EXPECT_THAT(ids_matching(nodes, c.criterion, c.value), ElementsAreArray(c.ids));
    }
}

}  // namespace
}  // namespace solvane
