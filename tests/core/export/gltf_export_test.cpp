/*
 * Exports scenes to glTF and checks the files from three sides. An external validator judges
 * whether they are well formed, Assimp reads them back for counts and bounds, and the JSON itself
 * is inspected for names, materials, shared meshes and node transforms. Tests that do not depend
 * on the container use the text form, because it can be parsed directly; others run for both the
 * binary and the text form. Where the validator is not installed its checks are left out, and the
 * rest still run.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "core/base/error.h"
#include "core/export/gltf_writer.h"
#include "core/export/scene_export.h"
#include "export_scenes.h"
#include "support/gltf_validator.h"
#include "support/temp_dir.h"

namespace solvane {
namespace {

using nlohmann::json;
using test::TempDir;
namespace fs = std::filesystem;

std::string skip_reason() {
    return "node or the gltf-validator package is missing: run scripts/install-deps";
}

// For .gltf files only: a .glb is a binary container, and parsing it as JSON throws.
json gltf_json(const fs::path& file) {
    return json::parse(test::read_file(file));
}

// The extension of the file chooses between the binary and the text container; the name only
// labels the test.
struct Container {
    const char* name;
    const char* file;
};
class GltfExport : public ::testing::TestWithParam<Container> {};

INSTANTIATE_TEST_SUITE_P(Containers, GltfExport,
                         ::testing::Values(Container{"binary", "scene.glb"},
                                           Container{"text", "scene.gltf"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(GltfExport, EverythingAFrameDrawsPassesTheValidator) {
    TempDir dir;
    Scene scene = test::scene_of(test::rich_nodes());
    const fs::path file = dir / GetParam().file;
    ASSERT_EQ(export_scene(scene, file, test::rich_inputs()), ExportOutcome::Written);
    // The export is asserted before this, so a machine without the validator still proves that the
    // scene can be written, then skips. An empty result means there is no report to judge.
    const auto report = test::validate_gltf(file);
    if (!report) GTEST_SKIP() << skip_reason();
    EXPECT_EQ((*report)["errors"], 0) << report->dump(2);
    EXPECT_EQ((*report)["warnings"], 0) << report->dump(2);
}

TEST_P(GltfExport, ReadBackTheMeshesNodesAndBoundsAreTheScenes) {
    TempDir dir;
    Scene scene = test::scene_of(test::rich_nodes());
    const ExportInputs inputs = test::rich_inputs();
    const fs::path file = dir / GetParam().file;
    ASSERT_EQ(export_scene(scene, file, inputs), ExportOutcome::Written);
    const ExportModel model = *collect_export_model(scene, inputs);

    const test::Reimported back = test::reimport(file);
    ASSERT_NE(back.scene, nullptr) << back.importer->GetErrorString();
    // Assimp gives each mesh one material, so a shape used in two colours comes back as two
    // meshes. The number to expect is therefore that of the distinct mesh and material pairs, not
    // that of the model's meshes.
    std::set<std::pair<std::size_t, std::size_t>> pairs;
    for (const ExportInstance& i : model.instances) pairs.emplace(i.mesh, i.material);
    EXPECT_EQ(back.scene->mNumMeshes, pairs.size());
    // Each instance places its mesh once, however many instances share it.
    EXPECT_EQ(back.mesh_references, model.instances.size());
    // The one sheared glyph needs an inner node for its rotation.
    EXPECT_EQ(back.nodes, model.instances.size() + 1);
    const auto bounds = world_bounds(model);
    ASSERT_TRUE(bounds);
    // The tolerance grows with the scene because the written digits are relative: a diagonal of
    // 100 allows an error of 0.002.
    const double tolerance = 2e-5 * (bounds->max - bounds->min).norm();
    EXPECT_LT((back.min - bounds->min).norm(), tolerance) << back.min.transpose();
    EXPECT_LT((back.max - bounds->max).norm(), tolerance) << back.max.transpose();
}

TEST_P(GltfExport, SolidBoundsAndTrianglesFollowFromTheShapesAlone) {
    TempDir dir;
    Scene scene = test::scene_of(test::solid_nodes());
    const ExportInputs inputs = test::solid_inputs();
    const fs::path file = dir / GetParam().file;
    ASSERT_EQ(export_scene(scene, file, inputs), ExportOutcome::Written);
    // Unlike the test above, nothing here is taken from the export model, so an error made while
    // collecting it would show up too.
    const test::ShapeTotals expected = test::solid_totals(scene, inputs);

    const test::Reimported back = test::reimport(file);
    ASSERT_NE(back.scene, nullptr) << back.importer->GetErrorString();
    EXPECT_EQ(back.triangles, expected.triangles);
    // Rotations are written to 1e-5 and placements to seven digits: a few 1e-5 of the scene.
    const double tolerance = 2e-5 * (expected.max - expected.min).norm();
    EXPECT_LT((back.min - expected.min).norm(), tolerance) << back.min.transpose();
    EXPECT_LT((back.max - expected.max).norm(), tolerance) << back.max.transpose();
    // Eight glyphs, and the sheared one's inner node.
    EXPECT_EQ(back.mesh_references, 8u);
    EXPECT_EQ(back.nodes, 9u);
}

TEST(GltfExport, GlyphsOfOneShapeAndColourShareOneMeshWhateverTheirNumber) {
    TempDir dir;
    NodeList nodes = {test::make_node(1, 0, {}, NODE_TYPE_WORLD)};
    // Lays the spheres out in 50 columns and 40 rows, 3 apart: i = 73 lands at (69, 3, 0). The red
    // channel takes the values 0, 60, 120 and 180 in turn, which makes four colours of 500 spheres
    // each.
    for (int i = 0; i < 2000; ++i)
        nodes.push_back(test::glyph(10 + i, 0, {i % 50 * 3.0, i / 50 * 3.0, 0}, GEO_SPHERE,
                                    {i % 4 * 60, 100, 100, 255}));
    Scene scene = test::scene_of(std::move(nodes));
    const fs::path file = dir / "many.gltf";
    ASSERT_EQ(export_scene(scene, file), ExportOutcome::Written);
    const json doc = gltf_json(file);
    // No sphere is sheared, so no inner nodes are added and the count is exact.
    EXPECT_EQ(doc["nodes"].size(), 2000u);
    EXPECT_EQ(doc["meshes"].size(), 4u);     // one per colour
    EXPECT_EQ(doc["materials"].size(), 4u);  // one per colour
    EXPECT_EQ(doc["accessors"].size(), 3u);  // one sphere's positions, normals and indices
    // The size the buffer may reach with one sphere in it, at four bytes for each number and
    // index, plus 12 bytes of slack. A second copy of the geometry would go far beyond that.
    const ShapeMesh sphere = shape_mesh(GEO_SPHERE);
    const std::size_t sphere_bytes =
        (sphere.positions.size() + sphere.normals.size() + sphere.triangles.size()) * 4;
    EXPECT_LE(doc["buffers"][0]["byteLength"].get<std::size_t>(), sphere_bytes + 12);
    // No skip here: the checks above stand on their own, and the validator only adds to them.
    const auto report = test::validate_gltf(file);
    if (report) {
        EXPECT_EQ((*report)["errors"], 0) << report->dump(2);
    }
}

TEST(GltfExport, NodesAreNamedByIdAndLabelAndMaterialsCarryColourAlphaAndTexture) {
    TempDir dir;
    Scene scene = test::scene_of(test::rich_nodes());
    const fs::path file = dir / "scene.gltf";
    ASSERT_EQ(export_scene(scene, file, test::rich_inputs()), ExportOutcome::Written);
    const json doc = gltf_json(file);
    // Inner nodes have no name and are passed over, so each entry is a node that can be looked up
    // by its glyph's id and label.
    std::map<std::string, json> by_name;
    for (const json& node : doc["nodes"])
        if (node.contains("name")) by_name[node["name"]] = node;
    EXPECT_TRUE(by_name.contains("2"));
    EXPECT_TRUE(by_name.contains("3 Alpha"));
    EXPECT_FALSE(by_name.contains("6 Hidden")) << "hidden nodes are left out";
    EXPECT_TRUE(by_name.contains("12 (lines)")) << "a World Grid's lattice";

    // Follows the indices from node to mesh to the first primitive to its material, and returns a
    // copy. A name that is not in the file makes at() throw, which fails the test instead of
    // reading a wrong node.
    auto material_of = [&](const std::string& name) {
        const json& node = by_name.at(name);
        const json& mesh = doc["meshes"][node["mesh"].get<std::size_t>()];
        return doc["materials"][mesh["primitives"][0]["material"].get<std::size_t>()];
    };
    // Glyph 5 has alpha 128, which is 0.50196 and is written as 0.5020, inside the tolerance of
    // 5e-5. Neighbouring 8-bit values lie about 0.0039 apart.
    const json translucent = material_of("5");
    EXPECT_EQ(translucent["alphaMode"], "BLEND");
    // Four decimals keep every 8-bit value apart.
    EXPECT_NEAR(translucent["pbrMetallicRoughness"]["baseColorFactor"][3].get<double>(),
                128 / 255.0, 5e-5);
    // Glyph 2 has red 200: 200 / 255 is 0.7843, and ((0.7843 + 0.055) / 1.055) to the power 2.4
    // gives 0.5776. An opaque material leaves alphaMode out.
    const json opaque = material_of("2");
    EXPECT_FALSE(opaque.contains("alphaMode"));
    // 200 in the file is sRGB; the factor is linear.
    EXPECT_NEAR(opaque["pbrMetallicRoughness"]["baseColorFactor"][0].get<double>(), 0.5776, 1e-4);

    const json textured = material_of("25");
    ASSERT_TRUE(textured["pbrMetallicRoughness"].contains("baseColorTexture"));
    const json& mesh = doc["meshes"][by_name.at("25")["mesh"].get<std::size_t>()];
    EXPECT_TRUE(mesh["primitives"][0]["attributes"].contains("TEXCOORD_0"));
    // Glyph 25 and World Grid 12 both use texture 5, so its image must be stored once.
    ASSERT_EQ(doc["images"].size(), 1u);
    EXPECT_EQ(doc["images"][0]["mimeType"], "image/png");
    EXPECT_TRUE(material_of("12").contains("extensions")) << "World Grids are unlit";
    EXPECT_EQ(doc["extensionsUsed"], json::array({"KHR_materials_unlit"}));
}

TEST(GltfExport, ADrawLimitKeepsTheFirstGlyphsInSceneOrder) {
    TempDir dir;
    Scene scene = test::scene_of(test::solid_nodes());
    ExportInputs inputs = test::solid_inputs();
    // The World node comes first in the list but is no glyph, so it does not use up any of the
    // three places.
    inputs.draw_limit = 3;
    const fs::path file = dir / "limited.gltf";
    ASSERT_EQ(export_scene(scene, file, inputs), ExportOutcome::Written);
    std::vector<std::string> names;
    const json doc = gltf_json(file);
    // Every node is expected to have a name here. The sheared glyph, which would bring an unnamed
    // inner node, lies beyond the limit.
    for (const json& node : doc["nodes"]) names.push_back(node["name"]);
    EXPECT_THAT(names, ::testing::ElementsAre("2", "3", "4"));
}

TEST(GltfExport, HiddenNodesAreExportedWhenTheViewShowsThem) {
    TempDir dir;
    Scene scene = test::scene_of(test::rich_nodes());
    ExportInputs inputs = test::rich_inputs();
    // The same scene without this flag leaves glyph 6 out, as the test of names and materials
    // shows.
    inputs.show_hidden = true;
    const fs::path file = dir / "all.gltf";
    ASSERT_EQ(export_scene(scene, file, inputs), ExportOutcome::Written);
    std::set<std::string> names;
    const json doc = gltf_json(file);
    for (const json& node : doc["nodes"])
        if (node.contains("name")) names.insert(node["name"]);
    EXPECT_TRUE(names.contains("6 Hidden"));
}

TEST(GltfExport, AnImageThatCannotBeReadFailsNamingTheFileAndTheImage) {
    TempDir dir;
    Scene scene = test::scene_of(test::rich_nodes());
    ExportInputs inputs = test::rich_inputs();
    // Assigned through [] because rich_inputs already holds an entry for 5; emplace would keep the
    // old image and the test would prove nothing.
    inputs.textures[5] = TextureImage{.file = dir / "missing.png"};
    const fs::path file = dir / "scene.glb";
    try {
        (void)export_scene(scene, file, inputs);
        // Reached only if the export did not throw.
        FAIL() << "a missing image was exported";
    } catch (const Error& e) {
        // The whole message is compared, so it must name the target file, the texture's id and the
        // image's path, and any change of wording has to be made here as well.
        EXPECT_EQ(std::string(e.what()), "Cannot export '" + file.string() +
                                             "': the image of texture 5 ('" +
                                             (dir / "missing.png").string() + "') cannot be read");
    }
    // The failed export must not leave a partial file behind.
    EXPECT_FALSE(fs::exists(file));
}

TEST(GltfExport, AnImageThatIsNeitherPngNorJpegLeavesItsGlyphUntextured) {
    TempDir dir;
    Scene scene = test::scene_of(test::rich_nodes());
    ExportInputs inputs = test::rich_inputs();
    // This file exists and can be read, so it differs from the missing image above: its content is
    // simply not one of the two formats, and the export goes on without it.
    inputs.textures[5] = TextureImage{.file = dir.write("picture.bmp", "BM not a png")};
    const fs::path file = dir / "scene.gltf";
    ASSERT_EQ(export_scene(scene, file, inputs), ExportOutcome::Written);
    // Texture 5 is the only one in the scene, so the images array has to be absent, not merely
    // empty.
    EXPECT_FALSE(gltf_json(file).contains("images"));
    const auto report = test::validate_gltf(file);
    if (report) {
        EXPECT_EQ((*report)["errors"], 0) << report->dump(2);
    }
}

TEST(GltfExport, AnEmptySceneIsAValidFile) {
    TempDir dir;
    // A World node draws nothing, so there is no glyph to export. The outcome is still Written,
    // and the validator must accept the file.
    Scene scene = test::scene_of({test::make_node(1, 0, {}, NODE_TYPE_WORLD)});
    const fs::path file = dir / "empty.glb";
    ASSERT_EQ(export_scene(scene, file), ExportOutcome::Written);
    const auto report = test::validate_gltf(file);
    if (!report) GTEST_SKIP() << skip_reason();
    EXPECT_EQ((*report)["errors"], 0) << report->dump(2);
}

}  // namespace
}  // namespace solvane

namespace solvane {
namespace {

// The world matrix of every node that draws a mesh, composed down the file's node tree, by name.
std::map<std::string, Mat4> drawn_matrices(const json& doc) {
    // Rebuilds from the JSON where each mesh ends up, without Assimp, so that single matrices can
    // be compared and not just the bounds of the whole scene.
    std::map<std::string, Mat4> out;
    // Composes translation, rotation and scale in that order, so the scale acts first on a point.
    // A missing property falls back to the identity.
    auto local = [](const json& node) {
        Mat4 m = Mat4::Identity();
        const json t = node.value("translation", json::array({0, 0, 0}));
        const json r = node.value("rotation", json::array({0, 0, 0, 1}));
        const json s = node.value("scale", json::array({1, 1, 1}));
        // The file stores a rotation as x, y, z, w, while Eigen's constructor takes w first, hence
        // r[3] in front.
        const Eigen::Quaterniond q(r[3].get<double>(), r[0].get<double>(), r[1].get<double>(),
                                   r[2].get<double>());
        m.block<3, 3>(0, 0) =
            q.toRotationMatrix() *
            Vec3(s[0].get<double>(), s[1].get<double>(), s[2].get<double>()).asDiagonal();
        m.block<3, 1>(0, 3) = Vec3(t[0].get<double>(), t[1].get<double>(), t[2].get<double>());
        return m;
    };
    // A std::function, because the lambda has to call itself. The name is passed by value, so what
    // one branch sets does not reach its siblings.
    std::function<void(std::size_t, const Mat4&, std::string)> walk =
        [&](std::size_t index, const Mat4& parent, std::string name) {
            const json& node = doc["nodes"][index];
            const Mat4 world = parent * local(node);
            // An unnamed node keeps the name of its nearest named ancestor, so a mesh that sits on
            // an inner node is still filed under its glyph.
            if (node.contains("name")) name = node["name"];
            if (node.contains("mesh")) {
                // Catches a glyph that is written once in its parent's frame and again elsewhere,
                // which the map alone would hide by overwriting.
                EXPECT_FALSE(out.contains(name)) << name << " is drawn twice";
                out[name] = world;
            }
            for (const json& child : node.value("children", json::array()))
                walk(child.get<std::size_t>(), world, name);
        };
    // The roots start from the identity and an empty name.
    for (const json& root : doc["scenes"][0]["nodes"])
        walk(root.get<std::size_t>(), Mat4::Identity(), "");
    return out;
}

// Rotated children of an unevenly stretched parent all shear; placed in their parent's frame
// each is one node of its own, and the file still puts every one exactly where the scene does.
TEST(GltfExport, ShearedChildrenOfOneParentArePlacedInItsFrame) {
    TempDir dir;
    NodeList nodes = {test::make_node(1, 0, {}, NODE_TYPE_WORLD)};
    // Three different scales, 3, 0.5 and 1, so any child whose rotation mixes the axes is sheared.
    NodePtr parent = test::glyph(10, 0, {-6, 2, 1}, GEO_CUBE, {30, 90, 200, 255});
    parent->scale_x = 3.0;
    parent->scale_y = 0.5;
    parent->rotate_z = 30.0;
    parent->rotate_x = 10.0;
    nodes.push_back(parent);
    constexpr int CHILDREN = 6;
    // Each child gets its own place, turn and stretch, so two swapped matrices would not pass. For
    // i = 2 that is (3, 1, -0.5), 65 degrees about x, 6 about y and a z scale of 2.
    for (int i = 0; i < CHILDREN; ++i) {
        NodePtr child = test::glyph(20 + i, 10, {1.0 + i, 0.5 * i, -0.25 * i}, GEO_SPHERE,
                                    {40 * i, 200, 90, 255});
        child->rotate_x = 45.0 + 10 * i;
        child->rotate_y = 20.0 - 7 * i;
        child->scale_z = 1.0 + 0.5 * i;
        nodes.push_back(child);
    }
    // Children of a sheared child: their frame shears too.
    constexpr int GRANDCHILDREN = 3;
    // All of them hang below id 20, the first child. Their ids start at 40, clear of the
    // children's 20 to 25.
    for (int i = 0; i < GRANDCHILDREN; ++i) {
        NodePtr grandchild =
            test::glyph(40 + i, 20, {0.5 * i, 1.0, 0.25}, GEO_CUBE, {200, 40 * i, 90, 255});
        grandchild->rotate_z = 15.0 + 20 * i;
        nodes.push_back(grandchild);
    }
    Scene scene = test::scene_of(std::move(nodes));
    const fs::path file = dir / "frames.gltf";
    ASSERT_EQ(export_scene(scene, file), ExportOutcome::Written);
    // Empty inputs match the export above, which was given none.
    const ExportModel model = *collect_export_model(scene, {});
    const json doc = gltf_json(file);

    // Every glyph once, one node for the parent's frame (a rotation and a scale) and two for
    // the sheared child's.
    EXPECT_EQ(doc["nodes"].size(), model.instances.size() + 3);
    const std::map<std::string, Mat4> drawn = drawn_matrices(doc);
    // One parent, six children and three grandchildren make ten drawn glyphs. With the three frame
    // nodes the file holds thirteen nodes, of which the frames must not draw anything.
    ASSERT_EQ(drawn.size(), model.instances.size());
    int sheared = 0;
    // Matched by name, because the order of nodes in the file need not be that of the model.
    for (const ExportInstance& instance : model.instances) {
        SCOPED_TRACE(instance.name);
        ASSERT_TRUE(drawn.contains(instance.name));
        const Mat4& back = drawn.at(instance.name);
        // Rotations are written to 1e-5, placements to seven digits.
        EXPECT_LT((back - instance.matrix).cwiseAbs().maxCoeff(),
                  1e-4 * instance.matrix.cwiseAbs().maxCoeff());
        // The off-diagonal entries of the gram matrix are the dot products of the basis columns. A
        // rotation times a scale keeps the columns at right angles and gives zeros, so larger
        // values mean shear. The parent itself has only its own rotation and scale and is not
        // counted.
        const Mat3 basis = instance.matrix.block<3, 3>(0, 0);
        const Mat3 gram = basis.transpose() * basis;
        if (std::abs(gram(0, 1)) + std::abs(gram(0, 2)) + std::abs(gram(1, 2)) > 1e-3) ++sheared;
    }
    // Nine is every glyph but the parent. If a change to the angles or scales left one of them
    // unsheared, the node count above would no longer test what it should.
    EXPECT_EQ(sheared, CHILDREN + GRANDCHILDREN) << "the scene is the case it claims to be";
    const auto report = test::validate_gltf(file);
    if (!report) GTEST_SKIP() << skip_reason();
    EXPECT_EQ((*report)["errors"], 0) << report->dump(2);
    EXPECT_EQ((*report)["warnings"], 0) << report->dump(2);
}

}  // namespace
}  // namespace solvane
