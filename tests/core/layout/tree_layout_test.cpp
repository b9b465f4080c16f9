/*
 * Checks the tree layout mostly by what gets drawn. family() builds a parent with its children
 * piled on the origin, lay_out() runs lay_out_children on it in place, and drawn_rows() reads
 * centres and radii from a new Scene for first_overlap() to compare pair by pair. The Scene has to
 * be built after the layout, or it would show the pile. Other tests read the node fields directly
 * for even spread, finite values and rows that must stay untouched, and min_pair_distance is
 * compared with a brute-force search.
 */
#include "core/layout/tree_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/layout/scene_layout.h"
#include "core/spatial/scene.h"
#include "support/test_nodes.h"

namespace solvane {
namespace {

constexpr double BASE_SCALE = DEFAULT_BASE_SCALE;

struct Drawn {
    Vec3 centre;
    double radius;
};

// Where the engine draws these rows, and how large: the centre and bounding radius of the
// draw matrix.
std::vector<Drawn> drawn_rows(const std::shared_ptr<NodeList>& nodes,
                              const std::vector<std::size_t>& rows) {
    Scene scene(nodes, BASE_SCALE);
    const DrawArrays& draw = scene.draw_data();
    std::vector<Drawn> out;
    // Column 3 of the draw matrix is its translation. The draw arrays are indexed by the same row
    // as the node list.
    for (std::size_t row : rows) out.push_back({draw.matrix[row].col(3), draw.radius[row]});
    return out;
}

// The first pair of these glyphs that overlap, as text; empty when none does.
std::string first_overlap(const std::vector<Drawn>& glyphs) {
    for (std::size_t i = 0; i < glyphs.size(); ++i)
        for (std::size_t j = i + 1; j < glyphs.size(); ++j) {
            const double gap = (glyphs[i].centre - glyphs[j].centre).norm();
            // Negating the greater-than makes touching spheres and NaN distances count as
            // overlaps; a plain gap <= sum would let NaN pass as apart.
            if (!(gap > glyphs[i].radius + glyphs[j].radius))
                return "siblings " + std::to_string(i) + " and " + std::to_string(j) + " are " +
                       std::to_string(gap) + " apart with radii " +
                       std::to_string(glyphs[i].radius) + " and " +
                       std::to_string(glyphs[j].radius);
        }
    return {};
}

struct Family {
    // Held by shared pointer because drawn_rows passes it on to Scene in that form.
    std::shared_ptr<NodeList> nodes = std::make_shared<NodeList>();
    std::vector<std::size_t> child_rows;
};

// A parent (id 1) of this topology with `count` sphere children, all at the origin, unit scale.
Family family(std::int64_t topo, std::size_t count, std::int64_t parent_type = NODE_TYPE_GLYPH) {
    Family f;
    NodePtr parent = test::make_node(1, 0, Vec3::Zero(), parent_type);
    parent->topo = topo;
    parent->geometry = GEO_SPHERE;
    f.nodes->push_back(parent);
    for (std::size_t i = 0; i < count; ++i) {
        // Id 1 is the parent, so child i has id i + 2 and sits in row i + 1.
        NodePtr child = test::make_node(static_cast<std::int64_t>(i) + 2, 1);
        child->geometry = GEO_SPHERE;
        // Taken before the push, while the size is still the index the child is about to get.
        f.child_rows.push_back(f.nodes->size());
        f.nodes->push_back(child);
    }
    return f;
}

// Changes the nodes of f in place and returns only the counts, so callers read positions from f
// afterwards. The default lays out the family of id 1.
LayoutResult lay_out(Family& f, std::vector<std::int64_t> parents = {1}) {
    LayoutOptions options;
    options.base_scale = BASE_SCALE;
    return lay_out_children(*f.nodes, parents, options);
}

TEST(TreeLayout, SiblingsNeverOverlapUnderAnyTopology) {
    // Counts start at 1, where no pair exists and only the size limits apply, and go up to 1000,
    // where first_overlap goes through 499,500 pairs.
    for (std::int64_t topo = 0; topo < TOPO_COUNT; ++topo)
        for (std::size_t count : {1u, 2u, 7u, 100u, 1000u}) {
            SCOPED_TRACE(std::string(TOPO_LABELS[topo]) + " with " + std::to_string(count));
            Family f = family(topo, count);
            const LayoutResult result = lay_out(f);
            EXPECT_EQ(result.placed, count);
            EXPECT_FALSE(result.cancelled);
            const std::vector<Drawn> glyphs = drawn_rows(f.nodes, f.child_rows);
            EXPECT_EQ(first_overlap(glyphs), "");
            for (const Drawn& g : glyphs) {
                // Children are drawn, and smaller than their parent.
                EXPECT_GT(g.radius, 0.0);
                // The limit is half the base scale; the 1e-12 absorbs rounding when a child lands
                // exactly on it.
                EXPECT_LE(g.radius, 0.5 * BASE_SCALE + 1e-12);
            }
        }
}

TEST(TreeLayout, SiblingsNeverOverlapOnWorldGridsAndUnevenParents) {
    // globe is read for grids only: a grid with globe false gets explicit extents in the loop
    // below, while one with globe true stays as make_node built it.
    struct Case {
        const char* name;
        std::int64_t type;
        std::int64_t topo;
        Vec3 scale;
        double topo_scale;
        bool globe;
    };
    const Case cases[] = {
        {"globe grid", NODE_TYPE_GRID, TOPO_NONE, {2, 2, 1}, 1.0, true},
        {"map grid", NODE_TYPE_GRID, TOPO_NONE, {2, 2, 1}, 1.0, false},
        {"stretched sphere", NODE_TYPE_GLYPH, TOPO_SPHERE, {3, 1, 0.5}, 1.0, false},
        {"plane with topo scale", NODE_TYPE_GLYPH, TOPO_PLANE, {1, 1, 1}, 0.25, false},
        {"cube with negative topo scale", NODE_TYPE_GLYPH, TOPO_CUBE, {2, 2, 2}, -3.0, false},
        {"thin torus", NODE_TYPE_GLYPH, TOPO_TORUS, {1, 1, 1}, 1.0, false},
    };
    for (const Case& c : cases)
        for (std::size_t count : {2u, 7u, 100u, 1000u}) {
            SCOPED_TRACE(std::string(c.name) + " with " + std::to_string(count));
            Family f = family(c.topo, count, c.type);
            Node& parent = *(*f.nodes)[0];
            parent.scale_x = c.scale.x();
            parent.scale_y = c.scale.y();
            parent.scale_z = c.scale.z();
            parent.topo_scale = c.topo_scale;
            if (c.type == NODE_TYPE_GRID && !c.globe) set_grid_extents(parent, -30, 30, -20, 20);
            // ratio has no column in the table, so the one case that needs it is picked out by its
            // name.
            if (std::string(c.name) == "thin torus") parent.ratio = 0.02;
            EXPECT_EQ(lay_out(f).placed, count);
            EXPECT_EQ(first_overlap(drawn_rows(f.nodes, f.child_rows)), "");
        }
}

TEST(TreeLayout, SpreadsCubeChildrenOverEveryFace) {
    Family f = family(TOPO_CUBE, 60);
    ASSERT_EQ(lay_out(f).placed, 60u);
    // 60 children over six faces should give ten on each. subspace is used as the face index, so
    // it must lie in 0 to CUBE_FACE_COUNT - 1.
    std::vector<int> per_face(CUBE_FACE_COUNT, 0);
    for (std::size_t row : f.child_rows) ++per_face[(*f.nodes)[row]->subspace];
    EXPECT_EQ(per_face, std::vector<int>(CUBE_FACE_COUNT, 10));
}

TEST(TreeLayout, SpreadsSphereChildrenEvenly) {
    // A Fibonacci lattice: every latitude band holds children in proportion to its area.
    Family f = family(TOPO_SPHERE, 1000);
    ASSERT_EQ(lay_out(f).placed, 1000u);
    int northern = 0;
    for (std::size_t row : f.child_rows) {
        const Node& child = *(*f.nodes)[row];
        EXPECT_GE(child.translate_y, -90.0);
        EXPECT_LE(child.translate_y, 90.0);
        // Under a sphere translate_y acts as the latitude, hence its range of -90 to 90. A
        // translate_z of 0 for every child keeps them all at one height.
        EXPECT_EQ(child.translate_z, 0.0);
        northern += child.translate_y > 0.0;
    }
    // The count above is strict, so a child exactly on the equator would not be northern; an even
    // split needs exactly 500 above it.
    EXPECT_EQ(northern, 500);
}

TEST(TreeLayout, SizesShrinkWithDepthAndSiblingCount) {
    // 1 -> 3 children -> 3 grandchildren each -> 3 great-grandchildren each, all spheres.
    auto nodes = std::make_shared<NodeList>();
    std::int64_t next = 1;
    // levels[d] holds the rows at depth d: 1, 3, 9 and 27 of them.
    std::vector<std::vector<std::size_t>> levels(4);
    NodePtr root = test::make_node(next++, 0);
    root->topo = TOPO_SPHERE;
    nodes->push_back(root);
    levels[0] = {0};
    for (int depth = 1; depth < 4; ++depth)
        for (std::size_t parent_row : levels[depth - 1])
            for (int i = 0; i < 3; ++i) {
                NodePtr child = test::make_node(next++, (*nodes)[parent_row]->id);
                child->topo = TOPO_SPHERE;
                // Children of one parent are added one after another, so each run of three in a
                // level is one family. The overlap check below cuts the level into slices on that
                // basis.
                levels[depth].push_back(nodes->size());
                nodes->push_back(child);
            }
    LayoutOptions options;
    options.base_scale = BASE_SCALE;
    // 3 + 9 + 27 = 39 descendants; the single root is not counted as placed.
    EXPECT_EQ(lay_out_children(*nodes, {}, options).placed, 39u);
    Scene scene(nodes, BASE_SCALE);
    const DrawArrays& draw = scene.draw_data();
    double previous = draw.radius[0];
    for (int depth = 1; depth < 4; ++depth) {
        // The first node of each level stands for its depth, and each must be drawn strictly
        // smaller than the one above.
        const double radius = draw.radius[levels[depth][0]];
        EXPECT_LT(radius, previous) << "depth " << depth;
        previous = radius;
        // Every family of every level stays apart.
        for (std::size_t first = 0; first < levels[depth].size(); first += 3) {
            // At depth 2 the nine rows give the slices 0 to 2, 3 to 5 and 6 to 8. Only siblings
            // are compared here, not cousins.
            const std::vector<std::size_t> siblings(levels[depth].begin() + first,
                                                    levels[depth].begin() + first + 3);
            EXPECT_EQ(first_overlap(drawn_rows(nodes, siblings)), "") << "depth " << depth;
        }
    }
    // More siblings, smaller siblings.
    Family few = family(TOPO_SPHERE, 7), many = family(TOPO_SPHERE, 100);
    lay_out(few);
    lay_out(many);
    // Row 1 is the first child in both families. The parents are alike, so the scales can be
    // compared without drawing.
    EXPECT_LT((*many.nodes)[1]->scale_x, (*few.nodes)[1]->scale_x);
}

TEST(TreeLayout, RootsStandApartAtFullSize) {
    auto nodes = std::make_shared<NodeList>();
    std::vector<std::size_t> roots;
    for (std::int64_t id = 1; id <= 10; ++id) {
        roots.push_back(nodes->size());
        nodes->push_back(test::make_node(id, 0));
    }
    LayoutOptions options;
    options.base_scale = BASE_SCALE;
    EXPECT_EQ(lay_out_children(*nodes, {}, options).placed, 10u);
    // Exact equality on purpose: roots are to be kept apart by spacing alone, never by shrinking
    // them.
    for (std::size_t row : roots) EXPECT_EQ((*nodes)[row]->scale_x, 1.0);
    EXPECT_EQ(first_overlap(drawn_rows(nodes, roots)), "");
}

TEST(TreeLayout, LeavesLinksSettingsGridsAndOtherFamiliesAlone) {
    auto nodes = std::make_shared<NodeList>();
    nodes->push_back(test::make_node(1, 0, Vec3(7, 8, 9), NODE_TYPE_WORLD));
    nodes->push_back(test::make_node(2, 1, Vec3(1, 2, 3), NODE_TYPE_CAMERA));
    nodes->push_back(test::make_node(3, 0, Vec3(0, 0, 0)));  // the parent laid out
    nodes->push_back(test::make_node(4, 3, Vec3(5, 5, 5)));  // a child
    nodes->push_back(test::make_node(5, 3, Vec3(5, 5, 5)));  // a child
    nodes->push_back(test::make_node(6, 3, Vec3(4, 4, 4), NODE_TYPE_LINK));
    nodes->push_back(test::make_node(7, 3, Vec3(2, 2, 2), NODE_TYPE_GRID));
    nodes->push_back(test::make_node(8, 4, Vec3(6, 6, 6)));  // grandchild: other family
    nodes->push_back(test::make_node(9, 1, Vec3(3, 3, 3), NODE_TYPE_CAMERA));
    (*nodes)[2]->topo = TOPO_SPHERE;
    const NodeList before = clone_nodes(*nodes);
    LayoutOptions options;
    const std::vector<std::int64_t> parents{3, 404};  // an id no node has is left out
    EXPECT_EQ(lay_out_children(*nodes, parents, options).placed, 2u);
    // Besides the world, cameras, link and grid, this covers row 2, the parent being laid out, and
    // row 7, whose own fields must stay although its parent, node 4, is placed anew.
    for (std::size_t row : {0u, 1u, 2u, 5u, 6u, 7u, 8u})
        EXPECT_EQ(*(*nodes)[row], *before[row]) << "row " << row;
    EXPECT_NE(*(*nodes)[3], *before[3]);
    EXPECT_NE(*(*nodes)[4], *before[4]);
}

TEST(TreeLayout, ReportsProgressUpwardAndCancelsWithoutChanges) {
    Family f = family(TOPO_SPHERE, 100);
    std::vector<double> fractions;
    LayoutOptions options;
    const LayoutResult done =
        lay_out_children(*f.nodes, std::vector<std::int64_t>{1}, options, [&](double fraction) {
            fractions.push_back(fraction);
            return true;
        });
    EXPECT_FALSE(done.cancelled);
    // At least two reports are needed, or the cancel loop below would have nothing to run on.
    ASSERT_GE(fractions.size(), 2u);
    EXPECT_EQ(fractions.front(), 0.0);
    EXPECT_EQ(fractions.back(), 1.0);
    for (std::size_t i = 1; i < fractions.size(); ++i) EXPECT_GE(fractions[i], fractions[i - 1]);

    // Cancelled at each report in turn, the layout changes nothing.
    for (std::size_t stop = 0; stop + 1 < fractions.size(); ++stop) {
        Family fresh = family(TOPO_SPHERE, 100);
        const NodeList before = clone_nodes(*fresh.nodes);
        // calls++ < stop accepts that many reports and refuses the next, so stop 0 cancels at the
        // first one. The loop ends before the final report of 1.0, so a refusal there is not
        // covered.
        std::size_t calls = 0;
        const LayoutResult cancelled =
            lay_out_children(*fresh.nodes, std::vector<std::int64_t>{1}, options,
                             [&](double) { return calls++ < stop; });
        EXPECT_TRUE(cancelled.cancelled) << "stopped at report " << stop;
        EXPECT_EQ(cancelled.placed, 0u);
        for (std::size_t row = 0; row < before.size(); ++row)
            EXPECT_EQ(*(*fresh.nodes)[row], *before[row]);
    }
}

TEST(TreeLayout, ParentsWithBrokenFieldsStillGiveFiniteChildren) {
    struct Case {
        const char* name;
        double topo_scale, ratio, scale;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Each case breaks one field and keeps the other two ordinary, so a failure points at the
    // field to blame. Every case runs under every topology, because a topology may ignore some of
    // them.
    const Case cases[] = {{"topo scale 0", 0.0, 0.1, 1.0},   {"topo scale NaN", nan, 0.1, 1.0},
                          {"topo scale inf", inf, 0.1, 1.0}, {"ratio NaN", 1.0, nan, 1.0},
                          {"ratio 0.9", 1.0, 0.9, 1.0},      {"scale 0", 1.0, 0.1, 0.0},
                          {"scale NaN", 1.0, 0.1, nan}};
    for (const Case& c : cases)
        for (std::int64_t topo = 0; topo < TOPO_COUNT; ++topo) {
            SCOPED_TRACE(std::string(c.name) + " under " + std::string(TOPO_LABELS[topo]));
            Family f = family(topo, 100);
            Node& parent = *(*f.nodes)[0];
            parent.topo_scale = c.topo_scale;
            parent.ratio = c.ratio;
            parent.scale_x = parent.scale_y = parent.scale_z = c.scale;
            EXPECT_EQ(lay_out(f).placed, 100u);
            for (std::size_t row : f.child_rows) {
                const Node& child = *(*f.nodes)[row];
                for (double v : {child.translate_x, child.translate_y, child.translate_z})
                    EXPECT_TRUE(std::isfinite(v));
                // NaN fails both comparisons and infinity fails the second, so the pair also
                // proves the scale finite.
                EXPECT_GT(child.scale_x, 0.0);
                EXPECT_LE(child.scale_x, 0.5);
            }
        }
}

TEST(MinPairDistance, MatchesBruteForceOnLargeSets) {
    struct Case {
        const char* name;
        std::vector<Vec3> points;
    };
    std::vector<Case> cases;
    std::vector<Vec3> line, sheet, cloud, coincident{{1, 2, 3}, {1, 2, 3}};
    // Gaps between neighbours widen along the line, so the closest pair is the first two points, 0
    // and 0.01.
    for (int i = 0; i < 300; ++i) line.emplace_back(i * i * 0.01, 0, 0);
    // A 20 by 20 grid with steps of 1 in x and 1.5 in y.
    for (int i = 0; i < 400; ++i) sheet.emplace_back(i % 20, (i / 20) * 1.5, 0);
    // Point 37 moves from x = 17 to 17.3, which leaves it 0.7 from point 38 at x = 18, less than
    // the grid step of 1.
    sheet[37].x() += 0.3;  // the one close pair
    // Sines of large multiples scatter the points between -10 and 10 on each axis and come out the
    // same on every run, with no random generator.
    for (int i = 0; i < 500; ++i)
        cloud.emplace_back(std::sin(i * 12.9898) * 10, std::sin(i * 78.233) * 10,
                           std::sin(i * 37.719) * 10);
    // Fills the set up to 100 points behind the two identical ones, so the expected distance is 0.
    for (int i = 0; i < 98; ++i) coincident.emplace_back(i, -i, 2 * i);
    // The vectors are copied into the cases here, so every edit to them has to come before this
    // line.
    cases = {{"line", line}, {"sheet", sheet}, {"cloud", cloud}, {"coincident", coincident}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double expected = std::numeric_limits<double>::infinity();
        for (std::size_t i = 0; i < c.points.size(); ++i)
            for (std::size_t j = i + 1; j < c.points.size(); ++j)
                expected = std::min(expected, (c.points[i] - c.points[j]).norm());
        // Allows a few units of rounding in the last place, in case the distance is computed in
        // another order.
        EXPECT_DOUBLE_EQ(min_pair_distance(c.points), expected);
    }
    // A single point has no pair, and the answer is then infinity, the same value the brute-force
    // search starts from.
    EXPECT_TRUE(std::isinf(min_pair_distance(std::vector<Vec3>{{1, 1, 1}})));
}

}  // namespace
}  // namespace solvane
