/*
 * Checks how the children of a node are gathered and joined into overlays. child_rows_by_parent
 * groups rows by parent id, overlay_points turns rows into points with a drawn position and a
 * lattice key, and surface_quads joins points whose keys form complete cells. Corners index the
 * point list, so the order of points matters throughout. lattice_walk is a plain second
 * implementation that surface_quads has to match quad for quad.
 */
#include "core/spatial/topology_overlay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <set>

#include "core/spatial/world_transforms.h"

namespace solvane {
namespace {

// A glyph under parent 1. The tests number children from 2 when 1 is to stay the parent's id.
NodePtr child(std::int64_t id, double x, double y, double z = 0.0) {
    return std::make_shared<Node>(Node{.id = id,
                                       .type = NODE_TYPE_GLYPH,
                                       .parent_id = 1,
                                       .translate_x = x,
                                       .translate_y = y,
                                       .translate_z = z});
}

// Points at their own translate, in the order given.
std::vector<OverlayPoint> points_of(const NodeList& nodes) {
    // Each point holds a bare pointer to its node, so the node list has to outlive the points.
    std::vector<OverlayPoint> points;
    for (const NodePtr& n : nodes)
        points.push_back({n.get(),
                          {n->translate_x, n->translate_y, n->translate_z},
                          {n->translate_x, n->translate_y}});
    return points;
}

// The walk over every cell of the xs × ys lattice that the surface replaces; the reference for
// which quads, in which order.
std::vector<SurfaceQuad> lattice_walk(const std::vector<OverlayPoint>& points) {
    if (points.size() < 4) return {};
    // Rounding to six decimals makes nearly equal coordinates the same double, so exact comparison
    // in the map and sets works. 1.0000001 and 1.0000004 both become 1.
    auto key = [](double v) { return std::round(v * 1e6) / 1e6; };
    std::map<std::pair<double, double>, std::size_t> by_key;
    std::set<double> xs, ys;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const double x = key(points[i].key[0]), y = key(points[i].key[1]);
        // This has to come before the inserts: NaN has no place in the ordering that std::map and
        // std::set rely on.
        if (!std::isfinite(x) || !std::isfinite(y)) continue;
        // A repeated key overwrites the earlier index, so the last point at a lattice place wins.
        by_key[{x, y}] = i;
        xs.insert(x);
        ys.insert(y);
    }
    // The sets hand over distinct values in ascending order, so neighbouring entries bound one
    // cell, however unevenly they are spaced.
    const std::vector<double> x(xs.begin(), xs.end()), y(ys.begin(), ys.end());
    std::vector<SurfaceQuad> quads;
    // Written as r + 1 < size because size - 1 would wrap round to a huge number when every key
    // was left out and y is empty.
    for (std::size_t r = 0; r + 1 < y.size(); ++r)
        for (std::size_t c = 0; c + 1 < x.size(); ++c) {
            // The corners run round the cell: (c, r), (c + 1, r), (c + 1, r + 1), (c, r + 1). A
            // cell with a gap is dropped and never bridged to the next point along.
            const auto a = by_key.find({x[c], y[r]}), b = by_key.find({x[c + 1], y[r]}),
                       d = by_key.find({x[c + 1], y[r + 1]}), e = by_key.find({x[c], y[r + 1]});
            if (a == by_key.end() || b == by_key.end() || d == by_key.end() || e == by_key.end())
                continue;
            // The normal is left empty, as only the corners are compared.
            quads.push_back({{}, {a->second, b->second, d->second, e->second}});
        }
    return quads;
}

std::vector<std::array<std::size_t, 4>> corners(const std::vector<SurfaceQuad>& quads) {
    std::vector<std::array<std::size_t, 4>> out;
    for (const SurfaceQuad& q : quads) out.push_back(q.corners);
    return out;
}

TEST(ChildRows, TheParentsChildrenWithoutLinksOrRoots) {
    NodeList nodes{child(1, 0, 0), child(2, 0, 0), child(3, 0, 0),
                   child(4, 0, 0), child(5, 0, 0), child(6, 0, 0)};
    nodes[0]->parent_id = 0;  // a root
    nodes[2]->parent_id = 3;  // names itself
    nodes[3]->type = NODE_TYPE_LINK;
    nodes[4]->parent_id = 2;
    nodes[5]->parent_id = 5;  // a parent not asked for
    // 0 and 3 are asked for on purpose, so the root and the node naming itself are left out by
    // rule and not for want of asking. Nothing lies under 4, and it gets no entry.
    const std::vector<std::int64_t> parents{0, 1, 2, 3, 4};
    const ChildRows rows = child_rows_by_parent(nodes, parents);
    EXPECT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows.at(1), (std::vector<std::size_t>{1}));
    // Keys are parent ids but values are rows: row 4 holds the node with id 5.
    EXPECT_EQ(rows.at(2), (std::vector<std::size_t>{4}));
    EXPECT_TRUE(child_rows_by_parent(nodes, {}).empty());
}

TEST(OverlayPoints, ShownChildrenAtTheirWorldPositions) {
    NodeList nodes{child(1, 0, 0), child(2, 5, 0), child(3, 6, 0), child(4, 7, 0)};
    nodes[0]->parent_id = 0;
    nodes[0]->translate_x = 100.0;
    // Unit scale carries the child's 5 over unchanged, which gives 100 + 5 = 105 below.
    nodes[0]->scale_x = nodes[0]->scale_y = nodes[0]->scale_z = 1.0;
    nodes[2]->hide = 1;
    const SceneTransforms transforms = compute_world_transforms(nodes, 1.0);
    // Row 2 is hidden, and row 9 lies past the end of the list and is skipped.
    const std::vector<std::size_t> rows{1, 2, 3, 9};
    const std::vector<OverlayPoint> shown = overlay_points(nodes, transforms, rows, false);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].node, nodes[1].get());
    EXPECT_EQ(shown[1].node, nodes[3].get());
    EXPECT_EQ(shown[0].position, (Point3{105.0, 0.0, 0.0}));
    EXPECT_EQ(overlay_points(nodes, transforms, rows, true).size(), 3u);

    // Rows the transforms do not cover yet stand at their raw translate.
    nodes.push_back(child(5, 1, 2, 3));
    // Row 4 was added after the transforms were computed. It stands at x = 1 and not 101, because
    // the parent's 100 is not added.
    const std::vector<std::size_t> appended{4};
    EXPECT_EQ(overlay_points(nodes, transforms, appended, false)[0].position,
              (Point3{1.0, 2.0, 3.0}));
}

TEST(PlotLineWidth, TwentyPixelsPerRatioAndAtLeastOne) {
    // The width is 20 times the ratio with a floor of 1: 0.1 gives 2, while 0 and -3 both end at
    // the floor.
    for (const auto& [ratio, width] :
         {std::pair{0.1, 2.0}, std::pair{0.0, 1.0}, std::pair{-3.0, 1.0}, std::pair{0.5, 10.0}})
        EXPECT_EQ(plot_line_width(ratio), width) << ratio;
}

TEST(SurfaceQuads, CellsWithAllFourCornersRowByRow) {
    struct Case {
        const char* name;
        std::vector<std::array<double, 2>> keys;
        std::vector<std::array<std::size_t, 4>> quads;
    };
    // Listed row by row, so the point (x, y) has index 3y + x, and the first cell has corners 0,
    // 1, 4, 3.
    const std::vector<std::array<double, 2>> lattice = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1},
                                                        {2, 1}, {0, 2}, {1, 2}, {2, 2}};
    std::vector<std::array<double, 2>> without_centre = lattice;
    // Index 4 is (1, 1), a corner of all four cells, so removing it leaves no quad at all.
    without_centre.erase(without_centre.begin() + 4);
    const double nan = std::nan(""), inf = INFINITY;
    // The numbers in quads are places in keys. With the keys listed backwards, (0, 0) is point 3,
    // (1, 0) is 2, (1, 1) is 0 and (0, 1) is 1, hence {3, 2, 0, 1}. Points left out for a
    // non-finite key still keep their index, so the last case skips 1 and 3.
    const Case cases[] = {
        {"full 3 x 3", lattice, {{0, 1, 4, 3}, {1, 2, 5, 4}, {3, 4, 7, 6}, {4, 5, 8, 7}}},
        {"centre removed", without_centre, {}},
        {"scene order does not matter", {{1, 1}, {0, 1}, {1, 0}, {0, 0}}, {{3, 2, 0, 1}}},
        {"three children", {{0, 0}, {1, 0}, {0, 1}}, {}},
        {"one row", {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, {}},
        // Six decimals: the two x near 1 share a column, and the later child is used.
        {"rounded keys", {{0, 0}, {1.0000001, 0}, {0, 1}, {1, 1}, {1.0000004, 0}}, {{0, 4, 3, 2}}},
        {"non-finite keys are left out",
         {{0, 0}, {nan, 0}, {1, 0}, {0, inf}, {0, 1}, {1, 1}},
         {{0, 2, 5, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NodeList nodes;
        for (const auto& [x, y] : c.keys)
            nodes.push_back(child(static_cast<std::int64_t>(nodes.size()) + 2, x, y));
        const std::vector<OverlayPoint> points = points_of(nodes);
        EXPECT_EQ(corners(surface_quads(points)), c.quads);
    }
}

TEST(SurfaceQuads, NormalsFaceAlongTheCellsWinding) {
    // A cell in the plane x = 5 spanned along +Y and +Z: its normal is +X. Positions need not
    // follow the keys: they are where the children are drawn.
    NodeList nodes{child(2, 0, 0), child(3, 1, 0), child(4, 0, 1), child(5, 1, 1)};
    std::vector<OverlayPoint> points = points_of(nodes);
    // Only the positions change. The keys still form one cell, walked as points 0, 1, 3, 2, so its
    // edges go along +Y and then +Z, and their cross product points to +X.
    points[0].position = {5, 0, 0};
    points[1].position = {5, 2, 0};
    points[2].position = {5, 0, 2};
    points[3].position = {5, 2, 2};
    std::vector<SurfaceQuad> quads = surface_quads(points);
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].normal, (Point3{1.0, 0.0, 0.0}));
    // A cell collapsed to a point has no direction of its own: +Z.
    for (OverlayPoint& p : points) p.position = {3, 3, 3};
    // The keys still differ, so the cell is found although its corners coincide and its cross
    // product is zero.
    quads = surface_quads(points);
    EXPECT_EQ(quads[0].normal, (Point3{0.0, 0.0, 1.0}));
}

// Scattered and clustered children, with repeated keys: the same quads in the same order as the
// walk over the whole lattice.
TEST(SurfaceQuads, SameQuadsAsTheLatticeWalk) {
    // A fixed seed repeats the same points on every run. The expected quads are worked out from
    // those same points, so no particular numbers are relied on.
    std::mt19937 random(16);
    // Both bounds are included, so spread 3 has only 16 possible keys for 300 children and many
    // repeats, while 40 has 1681 and leaves most cells incomplete.
    for (int spread : {3, 6, 40}) {
        SCOPED_TRACE(spread);
        std::uniform_int_distribution<int> coordinate(0, spread);
        NodeList nodes;
        for (int i = 0; i < 300; ++i)
            nodes.push_back(child(i + 2, coordinate(random) * 0.5, coordinate(random) * 0.25));
        const std::vector<OverlayPoint> points = points_of(nodes);
        const auto expected = corners(lattice_walk(points));
        EXPECT_EQ(corners(surface_quads(points)), expected);
        if (spread == 3) {
            // Guards against the comparison passing merely because both lists are empty.
            EXPECT_FALSE(expected.empty());
        }
    }
}

}  // namespace
}  // namespace solvane
