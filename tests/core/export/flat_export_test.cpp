/*
 * Exports scenes as OBJ, STL and PLY and reads them back through Assimp. The tests that run for
 * each format compare triangle counts and triangle bounds, once with what the shapes give on their
 * own and once with the collected export model. Two further tests look at colour, which OBJ keeps
 * in a material file and PLY on its vertices.
 */
#include <gtest/gtest.h>

#include "core/export/scene_export.h"
#include "export_scenes.h"
#include "support/temp_dir.h"

namespace solvane {
namespace {

using test::TempDir;
namespace fs = std::filesystem;

// The name becomes the suffix of the test's name, so it must hold letters, digits or underscores
// only. The file's extension is all that tells export_scene which format to write.
struct Format {
    const char* name;
    const char* file;
};
class FlatExport : public ::testing::TestWithParam<Format> {};

INSTANTIATE_TEST_SUITE_P(Formats, FlatExport,
                         ::testing::Values(Format{"obj", "scene.obj"}, Format{"stl", "scene.stl"},
                                           Format{"ply", "scene.ply"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(FlatExport, ReadBackTheBoundsAndTrianglesAreTheShapes) {
    TempDir dir;
    Scene scene = test::scene_of(test::solid_nodes());
    const ExportInputs inputs = test::solid_inputs();
    const fs::path file = dir / GetParam().file;
    ASSERT_EQ(export_scene(scene, file, inputs), ExportOutcome::Written);
    const test::ShapeTotals expected = test::solid_totals(scene, inputs);

    const test::Reimported back = test::reimport(file);
    ASSERT_NE(back.scene, nullptr) << back.importer->GetErrorString();
    // Counts must match exactly, while the bounds may differ by 1e-4 in world units, whatever the
    // size of the scene.
    EXPECT_EQ(back.triangles, expected.triangles);
    EXPECT_LT((back.triangle_min - expected.min).norm(), 1e-4) << back.triangle_min.transpose();
    EXPECT_LT((back.triangle_max - expected.max).norm(), 1e-4) << back.triangle_max.transpose();
}

TEST_P(FlatExport, EverythingDrawnKeepsTheTrianglesAndBoundsOfTheModel) {
    TempDir dir;
    Scene scene = test::scene_of(test::rich_nodes());
    const ExportInputs inputs = test::rich_inputs();
    const fs::path file = dir / GetParam().file;
    ASSERT_EQ(export_scene(scene, file, inputs), ExportOutcome::Written);
    // The expected values come from the same scene and inputs as the file, so this checks the
    // writer against the model and not the model itself. Lines and points are in this scene, hence
    // the triangle bounds.
    const ExportModel model = *collect_export_model(scene, inputs);
    const auto bounds = world_bounds(model, true);
    ASSERT_TRUE(bounds);

    const test::Reimported back = test::reimport(file);
    ASSERT_NE(back.scene, nullptr) << back.importer->GetErrorString();
    EXPECT_EQ(back.triangles, world_triangle_count(model));
    EXPECT_LT((back.triangle_min - bounds->min).norm(), 1e-4) << back.triangle_min.transpose();
    EXPECT_LT((back.triangle_max - bounds->max).norm(), 1e-4) << back.triangle_max.transpose();
}

// Sharing the fixture's name is allowed here: the parameterised tests register as
// Formats/FlatExport and this one as plain FlatExport.
TEST(FlatExport, ObjKeepsColoursInItsMaterialFileBesideIt) {
    TempDir dir;
    Scene scene = test::scene_of(test::solid_nodes());
    const fs::path file = dir / "colours.obj";
    ASSERT_EQ(export_scene(scene, file, test::solid_inputs()), ExportOutcome::Written);
    EXPECT_NE(test::read_file(file).find("mtllib colours.mtl"), std::string::npos);
    ASSERT_TRUE(fs::exists(dir / "colours.mtl"));

    const test::Reimported back = test::reimport(file);
    ASSERT_NE(back.scene, nullptr) << back.importer->GetErrorString();
    bool found_green = false;
    // All materials are searched, since their order is not part of the check. Red 40 and green 200
    // pick out glyph 4: glyph 11 has the same green, but its red of 30 is about 0.04 away. The
    // values are compared as plain fractions of 255, without conversion to linear.
    for (unsigned i = 0; i < back.scene->mNumMaterials; ++i) {
        aiColor3D diffuse;
        back.scene->mMaterials[i]->Get(AI_MATKEY_COLOR_DIFFUSE, diffuse);
        if (std::abs(diffuse.r - 40 / 255.0f) < 1e-3f && std::abs(diffuse.g - 200 / 255.0f) < 1e-3f)
            found_green = true;
    }
    EXPECT_TRUE(found_green) << "glyph 4's colour as a material";
}

TEST(FlatExport, PlyCarriesEachGlyphsColourOnItsVertices) {
    TempDir dir;
    // With a single glyph the file holds one mesh, and every vertex must carry the same colour.
    Scene scene = test::scene_of({test::make_node(1, 0, {}, NODE_TYPE_WORLD),
                                  test::glyph(2, 0, {0, 0, 0}, GEO_CUBE, {40, 200, 40, 255})});
    const fs::path file = dir / "colours.ply";
    ASSERT_EQ(export_scene(scene, file), ExportOutcome::Written);
    const test::Reimported back = test::reimport(file);
    ASSERT_NE(back.scene, nullptr) << back.importer->GetErrorString();
    ASSERT_EQ(back.scene->mNumMeshes, 1u);
    const aiMesh* mesh = back.scene->mMeshes[0];
    ASSERT_TRUE(mesh->HasVertexColors(0));
    // One step of an 8-bit channel is about 0.004, so a tolerance of 0.01 lets rounding through
    // but not a wrong colour.
    for (unsigned v = 0; v < mesh->mNumVertices; ++v) {
        EXPECT_NEAR(mesh->mColors[0][v].r, 40 / 255.0f, 1e-2f);
        EXPECT_NEAR(mesh->mColors[0][v].g, 200 / 255.0f, 1e-2f);
    }
}

}  // namespace
}  // namespace solvane
