// File > Export Scene from the window: the file read back by the mesh library holds what the
// view draws, and every failure says what went wrong and leaves no file.
#include <gtest/gtest.h>

#include <assimp/scene.h>
#include <assimp/Importer.hpp>
#include <filesystem>
#include <string>

#include "core/export/scene_export.h"
#include "gl/document/scene_document.h"
#include "gl/view/viewport.h"
#include "gl/window/export_commands.h"
#include "gl/window/main_window.h"
#include "support/file_size_limit.h"
#include "support/read_only_folder.h"
#include "support/window_fixture.h"

namespace solvane {
namespace {

using namespace test;

// Nodes placing a mesh and the world bounds of what they place, as the mesh library reads it.
struct ReadBack {
    // Counts placements and not meshes, so one mesh used by three nodes counts as three.
    std::size_t placed = 0;
    // Starts inside out, so the first vertex sets both corners. With no vertices the box stays
    // infinite and cannot match real bounds.
    Vec3 min = Vec3::Constant(INFINITY), max = Vec3::Constant(-INFINITY);
};

// Goes down the node tree carrying the product of the transforms so far, and adds each mesh a node
// places to the count and the bounds.
void walk(const aiScene* scene, const aiNode* node, const aiMatrix4x4& parent, ReadBack& out) {
    // The parent goes on the left because assimp multiplies a matrix by a column vector: a vertex
    // is moved by the node first, then by its ancestors.
    const aiMatrix4x4 world = parent * node->mTransformation;
    for (unsigned i = 0; i < node->mNumMeshes; ++i) {
        ++out.placed;
        // A node stores indices into the scene's mesh list and not the meshes themselves.
        const aiMesh* mesh = scene->mMeshes[node->mMeshes[i]];
        for (unsigned v = 0; v < mesh->mNumVertices; ++v) {
            const aiVector3D p = world * mesh->mVertices[v];
            out.min = out.min.cwiseMin(Vec3(p.x, p.y, p.z));
            out.max = out.max.cwiseMax(Vec3(p.x, p.y, p.z));
        }
    }
    for (unsigned c = 0; c < node->mNumChildren; ++c) walk(scene, node->mChildren[c], world, out);
}

// The importer owns the scene and frees it on return, so only the count and bounds leave this
// function. A file that cannot be read gives nullopt.
std::optional<ReadBack> read_back(const path& file) {
    Assimp::Importer importer;
    // With flags 0 assimp does no post-processing, so the node tree is read without merging or
    // flattening.
    const aiScene* scene = importer.ReadFile(file.string(), 0);
    if (scene == nullptr || scene->mRootNode == nullptr) return std::nullopt;
    ReadBack out;
    walk(scene, scene->mRootNode, aiMatrix4x4(), out);
    return out;
}

class ExportCommandsTest : public WindowTest {
  protected:
    bool export_to(const path& file) {
        return window.units().exports->_export_scene_path(QString::fromStdString(file.string()));
    }
    // What the view draws now, collected as the command collects it.
    ExportModel drawn_model() {
        const auto model =
            collect_export_model(*window.document().scene(), export_inputs(*window.viewport()));
        // A failed expectation does not end the test; the empty model returned next then fails the
        // caller's count.
        EXPECT_TRUE(model.has_value());
        return model.value_or(ExportModel{});
    }
};

TEST_F(ExportCommandsTest, TheFileHoldsWhatTheViewDraws) {
    ASSERT_TRUE(open(write_scene()));
    const ExportModel model = drawn_model();
    ASSERT_EQ(model.instances.size(), 3u) << "three glyphs";
    const auto bounds = world_bounds(model);
    ASSERT_TRUE(bounds.has_value());
    std::filesystem::create_directories(dir / "out");
    for (const char* name : {"scene.glb", "scene.gltf", "scene.obj", "scene.ply"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(export_to(dir / "out" / name)) << status();
        // The status names the file without its folder.
        EXPECT_EQ(status(), std::string("Exported 3 object(s) to ") + name);
        const auto back = read_back(dir / "out" / name);
        ASSERT_TRUE(back.has_value());
        // OBJ and PLY bake every glyph into the vertices of one mesh; glTF places each one.
        if (std::string(name).starts_with("scene.gl")) {
            EXPECT_EQ(back->placed, 3u);
        }
        // The tolerance is relative to the size of the vectors, which leaves room for rounding in
        // the files.
        EXPECT_TRUE(back->min.isApprox(bounds->min, 1e-4)) << back->min.transpose();
        EXPECT_TRUE(back->max.isApprox(bounds->max, 1e-4)) << back->max.transpose();
    }
}

TEST_F(ExportCommandsTest, HiddenNodesFollowTheView) {
    // The replacement below turns the last ",0" at a line end into ",1", so it relies on the final
    // row of SCENE ending in 0.
    std::string csv = SCENE;
    // Glyph 4 hidden.
    csv.replace(csv.rfind(",0\n"), 3, ",1\n");
    ASSERT_TRUE(open(write_scene("hidden.csv", csv)));
    ASSERT_TRUE(export_to(dir / "hidden.glb"));
    EXPECT_EQ(status(), "Exported 2 object(s) to hidden.glb");
    // The same scene is exported again with only this toggle changed, so the count going from 2 to
    // 3 comes from the view.
    window.viewport()->set_display(DisplayToggle::Hidden, true);
    ASSERT_TRUE(export_to(dir / "shown.glb"));
    EXPECT_EQ(status(), "Exported 3 object(s) to shown.glb");
    EXPECT_EQ(read_back(dir / "shown.glb")->placed, 3u);
}

TEST_F(ExportCommandsTest, FailuresSayWhyAndLeaveNothing) {
    ASSERT_TRUE(open(write_scene()));
    std::filesystem::create_directories(dir / "locked");
    const path unknown = dir / "out" / "scene.fbx";
    std::filesystem::create_directories(unknown.parent_path());

    EXPECT_FALSE(export_to(unknown));
    EXPECT_EQ(status(), "Export error: Cannot export to '" + unknown.string() +
                            "': the name must end in .glb .gltf .obj .stl .ply.");
    // The folder was created empty, so a file left under any name would show here.
    EXPECT_TRUE(file_names_in(unknown.parent_path()).empty());

    {
        // The inner block ends the lock before the folder is listed below.
        const ReadOnlyFolder locked(dir / "locked");
        // The folder can stay writable despite the lock, for example for a user whom permissions
        // do not bind. The export would then succeed, so the checks are skipped.
        if (!locked.writable()) {
            EXPECT_FALSE(export_to(dir / "locked" / "scene.glb"));
            EXPECT_TRUE(status().starts_with("Export error: ")) << status();
            EXPECT_NE(status().find("scene.glb"), std::string::npos) << status();
        }
    }
    EXPECT_TRUE(file_names_in(dir / "locked").empty());

    for (const char* name : {"full.glb", "full.stl"}) {
        SCOPED_TRACE(name);
        {
            // Makes the write fail after it has begun, unlike the cases above. The limit ends with
            // this block, before the checks run.
            const FileSizeLimit full_disk(512);
            EXPECT_FALSE(export_to(dir / "out" / name));
        }
        EXPECT_TRUE(status().starts_with("Export error: ")) << status();
        EXPECT_NE(status().find(name), std::string::npos) << status();
        EXPECT_NE(status().find(file_too_large_text()), std::string::npos) << status();
        // The part already written must be removed as well, under its final name or any other.
        EXPECT_TRUE(file_names_in(dir / "out").empty());
    }
}

TEST_F(ExportCommandsTest, TheFileMenuOffersBothExports) {
    EXPECT_NE(action("Export Sc&ene…"), nullptr);
    EXPECT_NE(action("Export &Image…"), nullptr);
    EXPECT_NE(action("Save &Scene as PNG…"), nullptr) << "the quick path stays";
}

}  // namespace
}  // namespace solvane
