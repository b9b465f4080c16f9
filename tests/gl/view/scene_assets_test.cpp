// The document's meshes and texture folder, which every view of the document follows.
#include "gl/document/scene_assets.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <fstream>

#include "core/base/error.h"
#include "gl/document/scene_document.h"
#include "gl/view/viewport.h"
#include "support/media_files.h"
#include "support/temp_dir.h"

namespace solvane {
namespace {

std::filesystem::path write_obj(const test::TempDir& dir, const char* name) {
    const std::filesystem::path path = dir / name;
    std::ofstream(path) << "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    return path;
}

TEST(SceneAssets, MeshesKeepTheirIdsPerFileAndAnnounceEachAddition) {
    const test::TempDir dir;
    SceneAssets assets;
    QSignalSpy added(&assets, &SceneAssets::meshAdded);
    const auto a = write_obj(dir, "a.obj");
    EXPECT_EQ(assets.load_mesh_file(a), 1);
    EXPECT_EQ(assets.load_mesh_file(write_obj(dir, "b.obj")), 2);
    // The same file by another spelling of its path keeps its id.
    EXPECT_EQ(assets.load_mesh_file(dir / "." / "a.obj"), 1);
    EXPECT_EQ(assets.meshes().size(), 2u);
    EXPECT_EQ(assets.mesh_name(2), "b");
    EXPECT_EQ(assets.mesh_name(9), "");
    ASSERT_EQ(added.count(), 3);
    EXPECT_EQ(added[2][0].toLongLong(), 1);
    EXPECT_THROW((void)assets.load_mesh_file(dir / "none.obj"), Error);
    EXPECT_EQ(added.count(), 3);
}

// A second view of the same document, such as the one a video is drawn with, loads the folder
// and the meshes the document has, and both follow what changes afterwards.
TEST(SceneAssets, EveryViewOfTheDocumentFollowsThem) {
    const test::TempDir dir;
    std::filesystem::create_directories(dir / "media");
    test::write_solid_image(dir / "media" / "a.png", Qt::red);
    test::write_solid_image(dir / "media" / "b.png", Qt::green);
    SceneDocument document;
    Viewport first;
    first.set_document(&document);
    document.assets().set_texture_folder(dir / "media");
    (void)document.assets().load_mesh_file(write_obj(dir, "a.obj"));
    EXPECT_EQ(first.media().count(), 2);
    EXPECT_EQ(first.media().folder(), dir / "media");

    Viewport second;
    second.set_document(&document);
    EXPECT_EQ(second.media().count(), 2);
    EXPECT_EQ(&second.assets(), &document.assets());
    EXPECT_EQ(second.assets().mesh_name(1), "a");

    document.assets().set_texture_folder(std::nullopt);
    EXPECT_EQ(first.media().count(), 0);
    EXPECT_EQ(second.media().count(), 0);
    EXPECT_FALSE(second.media().folder());
}

}  // namespace
}  // namespace solvane
