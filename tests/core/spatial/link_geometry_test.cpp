/*
 * Checks how a link between two points becomes a transform that stretches a shape from one to the
 * other. The link's b end is an id read from its extras, while the matrix functions work on plain
 * positions, a thickness ratio and a geometry. The basis function and both matrix functions return
 * an empty optional for an edge without a usable direction, so a caller has to test the result
 * before using it. The single-precision matrix must agree with the double one element by element.
 */
#include "core/spatial/link_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace solvane {
namespace {

constexpr double TOLERANCE = 1e-12;

Vec3 column(const Mat4& m, int c) {
    return m.block<3, 1>(0, c);
}

// Looks at the largest absolute difference of the three components, so an error on one axis cannot
// be averaged away by the other two.
void expect_near(const Vec3& actual, const Vec3& expected) {
    EXPECT_LE((actual - expected).cwiseAbs().maxCoeff(), TOLERANCE)
        << "actual   " << actual.transpose() << "\nexpected " << expected.transpose();
}

TEST(LinkEnds, BEndIsTheChildIdTruncated) {
    struct Case {
        const char* name;
        std::optional<ExtraValue> child_id;
        std::int64_t expected;
    };
    // Id 0 is the result for a link without a usable child. The not-a-number row matters because
    // converting NaN to an integer is undefined in C++, so it has to be caught before the cast.
    const Case cases[] = {{"missing", std::nullopt, 0},
                          {"integer", ExtraValue(std::int64_t{42}), 42},
                          {"real truncated", ExtraValue(7.9), 7},
                          {"not a number", ExtraValue(std::nan("")), 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node link;
        link.type = NODE_TYPE_LINK;
        if (c.child_id) link.extras.set("child_id", *c.child_id);
        EXPECT_EQ(link_b_end(link), c.expected);
    }
}

TEST(LinkGlyphMatrix, StretchesTheShapeFromAToB) {
    struct Case {
        const char* name;
        Vec3 a, b;
        double ratio;
        std::int64_t geometry;
        Vec3 col0, col2, translation;
    };
    // Column 2 is the edge divided by the shape's local z span. The cube spans 2, so a length of 4
    // gives 2 and the centre lies halfway at z = 2. The pins span 1.1 starting at 0, so a length
    // of 2.2 also gives 2, but the translation stays on a. Column 0 carries the ratio as its
    // length; for a vertical edge, where every horizontal direction is perpendicular, it is pinned
    // to -y.
    const Case cases[] = {
        {"vertical cube", {0, 0, 0}, {0, 0, 4}, 0.5, GEO_CUBE, {0, -0.5, 0}, {0, 0, 2}, {0, 0, 2}},
        {"horizontal sphere",
         {0, 0, 0},
         {2, 0, 0},
         0.3,
         GEO_SPHERE,
         {0, 0.3, 0},
         {1, 0, 0},
         {1, 0, 0}},
        {"pin tip on A", {0, 0, 0}, {0, 0, 1.1}, 1.0, GEO_PIN, {0, -1, 0}, {0, 0, 1}, {0, 0, 0}},
        {"pin wire tip on A",
         {1, 1, 1},
         {1, 1, 3.2},
         1.0,
         GEO_PIN_WIRE,
         {0, -1, 0},
         {0, 0, 2},
         {1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto m = link_glyph_matrix(c.a, c.b, c.ratio, c.geometry);
        // Stops the test here, since dereferencing an empty optional is undefined behaviour.
        ASSERT_TRUE(m.has_value());
        expect_near(column(*m, 0), c.col0);
        expect_near(column(*m, 2), c.col2);
        expect_near(column(*m, 3), c.translation);
        EXPECT_EQ(m->row(3), Eigen::RowVector4d(0, 0, 0, 1));
    }
}

// Whatever the direction, local z min lands on A and local z max on B, and the cross axes stay
// perpendicular to the edge with column 0 horizontal.
TEST(LinkGlyphMatrix, EndsLandOnTheNodes) {
    const Vec3 a{1, -2, 3};
    // The ends cover an oblique edge, one straight down, one along -x and one that is almost
    // horizontal. Straight down is the special one: a cross product with the z axis vanishes
    // there.
    for (const Vec3& b : {Vec3{4, 5, -6}, Vec3{1, -2, -7}, Vec3{-3, -2, 3}, Vec3{1, 8, 3.5}}) {
        for (std::int64_t geometry : {GEO_CUBE, GEO_PIN}) {
            SCOPED_TRACE(testing::Message() << b.transpose() << " geometry " << geometry);
            const Mat4 m = *link_glyph_matrix(a, b, 0.25, geometry);
            const ZSpan span = local_z_span(geometry);
            expect_near((m * Eigen::Vector4d(0, 0, span.min, 1)).head<3>(), a);
            expect_near((m * Eigen::Vector4d(0, 0, span.max, 1)).head<3>(), b);
            EXPECT_NEAR(column(m, 0).z(), 0.0, TOLERANCE);
            // The edge is not normalised and is up to about 12 long, which scales the rounding
            // error, hence the looser tolerance.
            EXPECT_NEAR(column(m, 0).dot(b - a), 0.0, 1e-9);
            EXPECT_NEAR(column(m, 1).dot(b - a), 0.0, 1e-9);
            EXPECT_NEAR(column(m, 0).norm(), 0.25, TOLERANCE);
        }
    }
}

TEST(LinkAxisBasis, DegenerateEdgesGiveNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        Vec3 a, b;
    };
    // A plain "shorter than the minimum" test would let the last two rows through: comparisons
    // with NaN are false, and infinity is long enough. Normalising either edge would spread NaN
    // through the matrix.
    const Case cases[] = {
        {"same point", {1, 2, 3}, {1, 2, 3}},
        {"closer than the minimum", {0, 0, 0}, {5e-10, 0, 0}},
        {"not-a-number end", {0, 0, 0}, {nan, 0, 0}},
        {"infinite end", {0, 0, 0}, {inf, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(link_axis_basis(c.a, c.b).has_value());
        EXPECT_FALSE(link_glyph_matrix(c.a, c.b, 1.0, GEO_CUBE).has_value());
        EXPECT_FALSE(link_gl_matrix(c.a, c.b, 1.0, GEO_CUBE).has_value());
    }
}

TEST(LinkAxisBasis, IsOrthonormal) {
    // 9 + 16 + 144 = 169, so the length is exactly 13.
    const auto basis = link_axis_basis({0, 0, 0}, {3, -4, 12});
    ASSERT_TRUE(basis.has_value());
    EXPECT_DOUBLE_EQ(basis->length, 13.0);
    EXPECT_LE((basis->columns.transpose() * basis->columns - Mat3::Identity()).norm(), 1e-12);
    expect_near(basis->columns.col(2), Vec3{3, -4, 12} / 13.0);
}

TEST(LinkGlMatrix, IsTheColumnMajorSinglePrecisionCopy) {
    const Vec3 a{1, 2, 3}, b{-2, 0.5, 7};
    const Mat4 m = *link_glyph_matrix(a, b, 0.4, GEO_CONE);
    const GlMatrix gl = *link_gl_matrix(a, b, 0.4, GEO_CONE);
    // Element (r, c) sits at c * 4 + r, which puts the translation at indices 12 to 14. Both sides
    // round the same double once, so exact equality holds.
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) EXPECT_EQ(gl[c * 4 + r], static_cast<float>(m(r, c)));
}

TEST(IsGlyphLink, LineGeometriesAreNotShapes) {
    // Runs over every id below GEO_COUNT, so a newly added geometry is expected to be a shape
    // unless it is also listed here.
    for (std::int64_t geometry = 0; geometry < GEO_COUNT; ++geometry) {
        SCOPED_TRACE(geometry_label(geometry));
        const bool line =
            geometry == GEO_LINE || geometry == GEO_LINE_PRISM || geometry == GEO_POINT;
        EXPECT_EQ(is_glyph_link(geometry), !line);
    }
}

}  // namespace
}  // namespace solvane
