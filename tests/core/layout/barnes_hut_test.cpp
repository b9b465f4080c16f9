/*
 * Measures the tree's repulsion against a direct sum over every pair, where two points push apart
 * with strength 1 / distance. Points go through build, then one leaf_repulsion call for each leaf
 * fills a shared output, and the relative error of that field must stay under a bound that grows
 * with theta. Single, coincident and empty inputs are checked apart, since a relative error has no
 * meaning for a field of zeros.
 */
#include "core/layout/barnes_hut.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/base/random.h"

namespace solvane {
namespace {

std::vector<Vec3> exact_repulsion(const std::vector<Vec3>& points) {
    std::vector<Vec3> out(points.size(), Vec3::Zero());
    for (std::size_t i = 0; i < points.size(); ++i)
        for (std::size_t j = 0; j < points.size(); ++j) {
            const Vec3 d = points[i] - points[j];
            if (i != j && d.squaredNorm() > 0.0) out[i] += d / d.squaredNorm();
        }
    return out;
}

std::vector<Vec3> tree_repulsion(const std::vector<Vec3>& points, double theta) {
    BarnesHutTree tree;
    tree.build(points);
    // NaN marks the slots that no leaf has written. A point the leaves miss, or a leaf that adds
    // to its slot instead of setting it, keeps the NaN, which fails both EXPECT_LT and EXPECT_EQ.
    std::vector<Vec3> out(points.size(), Vec3::Constant(std::nan("")));
    for (std::size_t leaf = 0; leaf < tree.leaf_count(); ++leaf)
        tree.leaf_repulsion(leaf, theta, out);
    return out;
}

// The error of the whole field against its size: sqrt(sum |a - e|^2 / sum |e|^2).
double field_error(const std::vector<Vec3>& approx, const std::vector<Vec3>& exact) {
    double error = 0.0, size = 0.0;
    for (std::size_t i = 0; i < exact.size(); ++i) {
        error += (approx[i] - exact[i]).squaredNorm();
        size += exact[i].squaredNorm();
    }
    return std::sqrt(error / size);
}

TEST(BarnesHutTree, PushMatchesThePairSumWithinItsOpeningAngle) {
    Random random(4);
    std::vector<Vec3> cloud, clusters, sheet;
    for (int i = 0; i < 900; ++i) {
        cloud.emplace_back(random.uniform_real(-5, 5), random.uniform_real(-5, 5),
                           random.uniform_real(-5, 5));
        // i % 3 puts 300 points in each of three boxes of side 2, centred at x = 0, 20 and 40.
        const double c = 20.0 * static_cast<double>(i % 3);
        clusters.emplace_back(c + random.uniform_real(-1, 1), random.uniform_real(-1, 1),
                              random.uniform_real(-1, 1));
        sheet.emplace_back(random.uniform_real(-5, 5), random.uniform_real(-5, 5), 0.0);
    }
    struct Case {
        const char* name;
        const std::vector<Vec3>* points;
    };
    for (const Case c :
         {Case{"cloud", &cloud}, Case{"clusters", &clusters}, Case{"sheet", &sheet}}) {
        const std::vector<Vec3> exact = exact_repulsion(*c.points);
        for (const auto& [theta, bound] :
             {std::pair{0.0, 1e-4}, std::pair{0.5, 0.02}, std::pair{1.2, 0.1}}) {
            SCOPED_TRACE(std::string(c.name) + " at theta " + std::to_string(theta));
            const double error = field_error(tree_repulsion(*c.points, theta), exact);
            EXPECT_LT(error, bound);
        }
    }
}

TEST(BarnesHutTree, CoincidentAndSinglePointsPushByNothing) {
    for (const std::vector<Vec3>& points :
         {std::vector<Vec3>{{1, 2, 3}}, std::vector<Vec3>(200, Vec3(1, 1, 1))}) {
        for (const Vec3& f : tree_repulsion(points, 1.0)) EXPECT_EQ(f, Vec3::Zero());
    }
    BarnesHutTree tree;
    // Empty input must give no leaves, so a loop over leaf_count() runs zero times.
    tree.build(std::vector<Vec3>{});
    EXPECT_EQ(tree.leaf_count(), 0u);
}

}  // namespace
}  // namespace solvane
