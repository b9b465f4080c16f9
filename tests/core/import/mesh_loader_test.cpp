/*
 * Loads files in the test process, some from an installed model collection and some written to
 * temporary folders, and checks the mesh or the error that comes back. Meshes from real models go
 * through expect_unit_mesh, which holds the common contract: centred on the bounding box, farthest
 * vertex at distance 1, indices in range, finite normals. Failures are told apart by text: a file
 * that cannot be read, one without a usable mesh, and an unsupported extension. The later tests
 * cover input that has to be refused for its header, its size, its kind or the files it refers to.
 */
#include "core/import/mesh_loader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "core/base/error.h"
#include "support/hostile_files.h"
#include "support/temp_dir.h"

namespace solvane {
namespace {

// The message a failed load gives, or nothing when the file loads.
std::optional<std::string> load_error(const std::filesystem::path& path) {
    // The mesh is dropped, so nullopt is the sign of success. Exceptions other than Error reach
    // the test framework.
    try {
        (void)load_mesh_file(path);
    } catch (const Error& error) {
        return error.what();
    }
    return std::nullopt;
}

namespace fs = std::filesystem;
using test::TempDir;

const fs::path MODELS = "/usr/share/assimp/models";

// Each product is formed in double, so squaring a large or tiny float neither overflows nor loses
// digits. It serves for vertices and normals alike.
double distance(const std::array<float, 3>& v) {
    return std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2]);
}

// Needs at least one vertex, because the search starts from the first. The axes are taken
// separately, so the result is a corner of the box and need not be a vertex.
std::array<float, 3> bbox_low(const MeshData& mesh) {
    std::array<float, 3> low = mesh.vertices.front();
    for (const auto& v : mesh.vertices)
        for (int a = 0; a < 3; ++a) low[a] = std::min(low[a], v[a]);
    return low;
}

// Has the same precondition as bbox_low, whose opposite corner it gives.
std::array<float, 3> bbox_high(const MeshData& mesh) {
    std::array<float, 3> high = mesh.vertices.front();
    for (const auto& v : mesh.vertices)
        for (int a = 0; a < 3; ++a) high[a] = std::max(high[a], v[a]);
    return high;
}

// What every loaded mesh must satisfy, whatever the file.
void expect_unit_mesh(const MeshData& mesh) {
    // These stop the helper before bbox_low and bbox_high touch the first vertex. An assert
    // returns from this function only; the calling test goes on.
    ASSERT_FALSE(mesh.vertices.empty());
    ASSERT_FALSE(mesh.faces.empty());
    ASSERT_EQ(mesh.normals.size(), mesh.vertices.size());
    double radius = 0.0;
    // The largest distance must be 1, which fixes the scale without saying which vertex lies
    // there.
    for (const auto& v : mesh.vertices) radius = std::max(radius, distance(v));
    EXPECT_NEAR(radius, 1.0, 1e-5);
    const auto low = bbox_low(mesh);
    const auto high = bbox_high(mesh);
    // A box centred on the origin has opposite ends on each axis, for example -0.4 and 0.4, so
    // their sum is zero up to rounding.
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(low[a] + high[a], 0.0, 1e-5) << "axis " << a;
    // The count is made signed like the indices, so that a negative index is caught as negative
    // and not converted to a large number.
    const auto n = static_cast<std::int32_t>(mesh.vertices.size());
    for (const auto& face : mesh.faces)
        for (const std::int32_t index : face) ASSERT_TRUE(index >= 0 && index < n);
    // Only finiteness is asked of normals here; tests that need unit length check it themselves.
    for (const auto& normal : mesh.normals)
        for (const float c : normal) ASSERT_TRUE(std::isfinite(c));
}

TEST(LoadMeshFile, RealModelsOfEveryFormatLoadAtUnitSize) {
    struct Case {
        const char* file;
        const char* name;
        std::size_t min_faces;
    };
    // The face counts are lower bounds, not exact figures. 12 is a cube: six sides of two
    // triangles. The name is the file name without folder or extension, so the .gltf and .glb
    // boxes share one.
    const Case cases[] = {
        {"OBJ/spider.obj", "spider", 1000},
        {"OBJ/WusonOBJ.obj", "WusonOBJ", 1000},
        {"STL/Spider_ascii.stl", "Spider_ascii", 1000},
        {"STL/Spider_binary.stl", "Spider_binary", 1000},
        {"PLY/Wuson.ply", "Wuson", 1000},
        {"PLY/cube_binary.ply", "cube_binary", 12},
        {"glTF2/BoxTextured-glTF/BoxTextured.gltf", "BoxTextured", 12},
        {"glTF2/BoxTextured-glTF-Binary/BoxTextured.glb", "BoxTextured", 12},
        {"glTF2/2CylinderEngine-glTF-Binary/2CylinderEngine.glb", "2CylinderEngine", 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const MeshData mesh = load_mesh_file(MODELS / c.file);
        EXPECT_EQ(mesh.name, c.name);
        EXPECT_GE(mesh.faces.size(), c.min_faces);
        expect_unit_mesh(mesh);
    }
}

// Vertex counts and order are not compared, only the number of faces and the two box corners. The
// tolerance of 1e-4 leaves room for coordinates written as rounded decimals.
TEST(LoadMeshFile, BinaryAndAsciiStlOfOneModelAgree) {
    const MeshData ascii = load_mesh_file(MODELS / "STL/Spider_ascii.stl");
    const MeshData binary = load_mesh_file(MODELS / "STL/Spider_binary.stl");
    EXPECT_EQ(ascii.faces.size(), binary.faces.size());
    for (int a = 0; a < 3; ++a) {
        EXPECT_NEAR(bbox_low(ascii)[a], bbox_low(binary)[a], 1e-4);
        EXPECT_NEAR(bbox_high(ascii)[a], bbox_high(binary)[a], 1e-4);
    }
}

// A cube of side 10 around the origin. OBJ indices start at 1, and the corners of each side run
// counter-clockwise seen from outside, so normals computed from them point outwards. Changing the
// order of a side would break the normal check below.
const char* const CUBE_OBJ = R"(v -5 -5 -5
v 5 -5 -5
v 5 5 -5
v -5 5 -5
v -5 -5 5
v 5 -5 5
v 5 5 5
v -5 5 5
f 1 4 3 2
f 5 6 7 8
f 1 2 6 5
f 2 3 7 6
f 3 4 8 7
f 4 1 5 8
)";

TEST(LoadMeshFile, CubeCornersLandAtDistanceOne) {
    TempDir folder;
    const MeshData mesh = load_mesh_file(folder.write("teapot.obj", CUBE_OBJ));
    EXPECT_EQ(mesh.name, "teapot");
    EXPECT_EQ(mesh.faces.size(), 12u);  // six quads, triangulated
    // A corner such as (5, 5, 5) lies 5 * sqrt(3) from the centre; dividing by that leaves 1 /
    // sqrt(3), about 0.577, on each axis.
    const double corner = 1.0 / std::sqrt(3.0);
    for (const auto& v : mesh.vertices)
        for (const float c : v) EXPECT_NEAR(std::abs(c), corner, 1e-6);
    // The file has no normals: they are computed, unit length, pointing away from the centre.
    for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
        EXPECT_NEAR(distance(mesh.normals[i]), 1.0, 1e-5);
        // The centre is the origin, so a vertex is also the direction outwards at that point, and
        // a normal facing inwards would give a negative product.
        double dot = 0.0;
        for (int a = 0; a < 3; ++a) dot += double(mesh.normals[i][a]) * mesh.vertices[i][a];
        EXPECT_GT(dot, 0.0);
    }
}

// The vertex average is (2.625, 0.5, 0), so centring on it would move every x expected below.
TEST(LoadMeshFile, RecentresOnTheBoundingBoxNotTheVertexAverage) {
    TempDir folder;
    // Three of four vertices crowd one end: their average is far from the box centre (5, 1, 0).
    const MeshData mesh = load_mesh_file(folder.write("wedge.obj", R"(v 0 0 0
v 0 2 0
v 0.5 0 0
v 10 0 0
f 1 2 3
f 3 2 4
)"));
    // The checks below pick vertices 0 and 3 by their place in the file, so the count must be
    // right before they are read.
    ASSERT_EQ(mesh.vertices.size(), 4u);
    // Box centre (5, 1, 0); farthest vertices (0,0,0)... at distance sqrt(26).
    const double r = std::sqrt(26.0);
    // x is (0 - 5) / sqrt(26), about -0.981, and y is (0 - 1) / sqrt(26), about -0.196. The
    // farthest squared distance is 25 + 1 = 26; the vertex at 0.5 is nearer, at 21.25.
    EXPECT_NEAR(mesh.vertices[0][0], -5.0 / r, 1e-6);
    EXPECT_NEAR(mesh.vertices[0][1], -1.0 / r, 1e-6);
    EXPECT_NEAR(mesh.vertices[3][0], 5.0 / r, 1e-6);
    EXPECT_NEAR(mesh.vertices[3][1], -1.0 / r, 1e-6);
}

// The box has no size, so the farthest distance is zero and dividing by it would give
// not-a-number. Subtracting the centre leaves exact zeros, hence the comparison without tolerance.
TEST(LoadMeshFile, CoincidentVerticesStayAtTheOriginUnscaled) {
    TempDir folder;
    const MeshData mesh = load_mesh_file(folder.write("dot.obj", R"(v 3 4 5
v 3 4 5
v 3 4 5
f 1 2 3
)"));
    // An empty mesh would pass the loops below without checking anything.
    ASSERT_FALSE(mesh.vertices.empty());
    for (const auto& v : mesh.vertices)
        for (const float c : v) EXPECT_EQ(c, 0.0F);
    // The triangle has no area and so no direction of its own, yet its normals must still have
    // length 1.
    for (const auto& normal : mesh.normals) EXPECT_NEAR(distance(normal), 1.0, 1e-6);
}

// The callers append the data: three vertex lines and one face line, which begins with its corner
// count. PLY indices start at 0, so `3 0 1 2` is the valid face.
const char* const PLY_TRIANGLE_HEADER = R"(ply
format ascii 1.0
element vertex 3
property float x
property float y
property float z
element face 1
property list uchar int vertex_indices
end_header
)";

TEST(LoadMeshFile, UnusableMeshesFailWithOneMessage) {
    TempDir folder;
    struct Case {
        const char* name;
        fs::path path;
    };
    // The causes differ but the text must not. In the first row index 7 exceeds the last vertex,
    // 2, and the file has no other face to fall back on.
    const Case cases[] = {
        {"face index outside the vertices (PLY)",
         folder.write("outside.ply",
                      std::string(PLY_TRIANGLE_HEADER) + "0 0 0\n1 0 0\n0 1 0\n3 0 1 7\n")},
        {"infinite vertex (GLB)",
         MODELS / "glTF2/BoxWithInfinites-glTF-Binary/BoxWithInfinites.glb"},
        {"not-a-number vertex (OBJ)",
         folder.write("nan.obj", "v nan 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n")},
        {"point cloud without faces", MODELS / "PLY/points.ply"},
        {"vertices only", folder.write("cloud.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            (void)load_mesh_file(c.path);
            // Reached when nothing was thrown. It records the failure and lets the remaining cases
            // run.
            ADD_FAILURE() << "loaded";
        } catch (const Error& error) {
            EXPECT_EQ(std::string(error.what()),
                      "No usable triangle mesh found in '" + c.path.string() + "'");
        }
    }
}

// Unlike the PLY above, whose one face is bad, this file keeps enough good triangles for a mesh.
// The index check in expect_unit_mesh is what matters here.
TEST(LoadMeshFile, FacesTheReaderDropsLeaveAValidMesh) {
    // Some triangles of this file point past its vertices; the reader leaves them out.
    const MeshData mesh = load_mesh_file(MODELS / "glTF2/IndexOutOfRange/IndexOutOfRange.gltf");
    expect_unit_mesh(mesh);
}

TEST(LoadMeshFile, CorruptFilesOfEveryFormatFailNamingTheFile) {
    TempDir folder;
    std::string garbage(4096, '\0');
    // Gives the same bytes on each run: 7, 138, 13 and so on. 131 is odd, so all 256 byte values
    // appear before the pattern repeats, line ends and zeros among them.
    for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>(i * 131 + 7);
    std::string truncated_glb;
    {
        std::ifstream in(MODELS / "glTF2/BoxTextured-glTF-Binary/BoxTextured.glb",
                         std::ios::binary);
        truncated_glb.assign(std::istreambuf_iterator<char>(in), {});
        // The first third keeps the GLB header, whose stated length is now far more than what is
        // left.
        truncated_glb.resize(truncated_glb.size() / 3);
    }
    struct Case {
        const char* file;
        std::string contents;
        const char* message = nullptr;  // the exact text where it is ours; {path} is the file
    };
    // Rows without a message are checked only for the file's path. In truncated_binary.stl the
    // count bytes FF FF 00 00 mean 65,535 triangles, but the 100 bytes after them hold just two;
    // the count is built with an explicit length because it contains zeros.
    const Case cases[] = {
        {"garbage.obj", garbage, "No usable triangle mesh found in '{path}'"},
        {"truncated_ascii.stl", "solid broken\n  facet normal 0 0 1\n    outer loop\n      vertex"},
        {"truncated_binary.stl",
         std::string(80, 'x') + std::string("\xff\xff\x00\x00", 4) + std::string(100, '\1')},
        {"garbage.ply", garbage},
        {"broken.gltf", "{\"asset\": {\"version\": \"2.0\"}, \"meshes\": [ {"},
        {"truncated.glb", truncated_glb},
        {"empty.stl", ""},
        {"unterminated_header.ply", "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\n",
         "Cannot read mesh file '{path}': the PLY header has no end"},
        {"short_data.ply", std::string(PLY_TRIANGLE_HEADER) + "0 0 0\n1 0"},
        {"outside.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 9\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path path = folder.write(c.file, c.contents);
        const std::optional<std::string> text = load_error(path);
        ASSERT_TRUE(text) << "loaded";
        // The quotes are part of the search, so the whole path must appear and not just a longer
        // path that contains it.
        EXPECT_NE(text->find("'" + path.string() + "'"), std::string::npos) << *text;
        if (c.message != nullptr) {
            std::string expected = c.message;
            // 6 is the length of `{path}`. A message given in the table must contain that marker,
            // or replace would throw.
            expected.replace(expected.find("{path}"), 6, path.string());
            EXPECT_EQ(*text, expected);
        }
    }
}

TEST(LoadMeshFile, PlyHeadersTheReaderCannotFinishFailWhateverTheExtension) {
    // The reader would spin on each of these forever or fill memory, so they must be turned
    // away before it runs.
    const std::string glued_end_line =
        "ply\nformat ascii 1.0\nelement vertex 1\nproperty float x\nend_headerX\n0\n";
    const std::string no_end_line = "ply\nformat ascii 1.0\nelement vertex 1\n";
    TempDir folder;
    struct Case {
        const char* file;
        std::string contents;
        // Rows that give no reason expect this one.
        const char* reason = "the PLY header has no end";
    };
    // Builds a header that is complete and properly ended, followed by a single value, so the
    // count is the only thing that can be wrong.
    const auto declaring = [](const std::string& vertex_count) {
        return "ply\nformat ascii 1.0\nelement vertex " + vertex_count +
               "\nproperty float x\nend_header\n0\n";
    };
    const char* const too_many = "the PLY header declares more elements than the file holds";
    // PLY text under .glb, .gltf, .obj or .stl must get the PLY message, so the check has to go by
    // content. The counts probe number limits: 4000000000 fits 32 bits only unsigned, 99999999999
    // does not fit them at all, and the 23-digit one exceeds 64 bits. The last row declares 3
    // elements for two bytes of data.
    const Case cases[] = {
        {"glued_end_line.ply", glued_end_line},
        {"glued_end_line.glb", glued_end_line},
        {"end_line_at_eof.ply", "ply\nformat ascii 1.0\nelement vertex 1\nend_header"},
        {"lone_carriage_return.ply", "ply\nformat ascii 1.0\nelement vertex 1\nend_header\r0\n"},
        {"no_end_line.gltf", no_end_line},
        {"no_end_line.glb", no_end_line},
        {"no_end_line.obj", no_end_line},
        {"no_end_line.stl", no_end_line},
        {"upper_case_magic.glb", "PLY\nformat ascii 1.0\nelement vertex 1\n"},
        {"leading_line_feed.gltf", "\n" + no_end_line},
        {"leading_crlf.glb", "\r\n" + no_end_line},
        {"leading_null_line.glb", std::string("\0zz\n", 4) + no_end_line},
        {"leading_form_feed_line.glb", "\fzz\n" + no_end_line},
        {"count_past_32_bits.ply", declaring("99999999999"), too_many},
        {"count_past_32_bits.gltf", declaring("99999999999"), too_many},
        {"count_past_64_bits.ply", declaring("99999999999999999999999"), too_many},
        {"count_below_32_bits.ply", declaring("4000000000"), too_many},
        {"one_count_too_many.ply", declaring("3"), too_many},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path path = folder.write(c.file, c.contents);
        EXPECT_EQ(load_error(path), "Cannot read mesh file '" + path.string() + "': " + c.reason);
    }
}

// The counterpart to the lone carriage return refused above: followed by a line feed, it is a
// valid line end.
TEST(LoadMeshFile, PlyHeaderEndingInCarriageReturnAndLineFeedLoads) {
    TempDir folder;
    std::string crlf_ply;
    for (const char c : std::string(PLY_TRIANGLE_HEADER) + "0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n") {
        // The constant has bare line feeds, so each gets a carriage return put in front, in the
        // header and the data alike.
        if (c == '\n') crlf_ply += '\r';
        crlf_ply += c;
    }
    const MeshData mesh = load_mesh_file(folder.write("crlf.ply", crlf_ply));
    EXPECT_EQ(mesh.faces.size(), 1u);
    expect_unit_mesh(mesh);
}

// Only the quoted path is required, since the rest of the text depends on what is wrong with each
// file.
TEST(LoadMeshFile, BrokenFilesOfTheModelCollectionFailNamingTheFile) {
    const char* const files[] = {
        "invalid/empty.obj",
        "invalid/empty.ply",
        "invalid/malformed.obj",
        "glTF2/MissingBin/BoxTextured.gltf",
        "glTF2/RecursiveNodes/RecursiveNodes.gltf",
        "glTF2/wrongTypes/badArray.gltf",
        "glTF2/issue_3269/texcoord_crash.gltf",
        "OBJ/testline.obj",
    };
    for (const char* file : files) {
        SCOPED_TRACE(file);
        const fs::path path = MODELS / file;
        try {
            (void)load_mesh_file(path);
            ADD_FAILURE() << "loaded";
        } catch (const Error& error) {
            EXPECT_NE(std::string(error.what()).find("'" + path.string() + "'"), std::string::npos)
                << error.what();
        }
    }
}

TEST(LoadMeshFile, MissingAndUnsupportedFilesFail) {
    TempDir folder;
    const fs::path missing = folder.path() / "missing.obj";
    try {
        (void)load_mesh_file(missing);
        ADD_FAILURE() << "loaded";
    } catch (const Error& error) {
        // The reason after the colon is left open; the prefix alone is fixed.
        EXPECT_TRUE(std::string(error.what())
                        .starts_with("Cannot read mesh file '" + missing.string() + "': "))
            << error.what();
    }
    // The contents are a valid OBJ cube, so the extension alone causes the refusal.
    const fs::path model = folder.write("model.3ds", CUBE_OBJ);
    try {
        (void)load_mesh_file(model);
        ADD_FAILURE() << "loaded";
    } catch (const Error& error) {
        EXPECT_EQ(std::string(error.what()), "Unsupported mesh file '" + model.string() +
                                                 "': use .obj, .stl, .ply, .glb or .gltf");
    }
}

// --- Hostile files ---------------------------------------------------------------------------

std::string little_endian(std::uint32_t value) {
    // Shifting makes the result independent of the machine's byte order: 22 becomes 16 00 00 00.
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

// Each ends at once with its reason: nothing is read to its claimed size.
TEST(LoadMeshFile, PipesDevicesAndDeclaredSizesTheFileCannotHoldAreRefused) {
    TempDir folder;
    // Both GLB texts are 22 bytes long: five fields of four bytes and `{}`. Here the total is true
    // and the chunk length false; in glb_total the total is false and the chunk length, 2, is
    // true. Either lie must be noticed alone.
    const std::string glb_chunk =
        "glTF" + little_endian(2) + little_endian(22) + little_endian(0xFFFFFFFFu) + "JSON" + "{}";
    const std::string glb_total =
        "glTF" + little_endian(2) + little_endian(0xFFFFFFFFu) + little_endian(2) + "JSON" + "{}";
    // 11,000,000 triangles make a file of 550,000,084 bytes, about 0.5 GiB. That is under the size
    // limit, so the triangle limit has to refuse it.
    const std::string stl_head = std::string(80, '\0') + little_endian(11'000'000);
    struct Case {
        fs::path path;
        std::string reason;
    };
    // The pipe and the device carry supported extensions, so they must be refused for their kind.
    // Opening a pipe that has no writer would block, and the 50-million-triangle file measures
    // 2,500,000,084 bytes.
    const Case cases[] = {
        {test::make_fifo(folder / "pipe.stl"), "it is a named pipe, not a file"},
        {test::link_to_zero(folder / "zero.obj"), "it is a character device, not a file"},
        // 50 million triangles, as the header says and the (sparse) size agrees.
        {test::sparse_file(folder / "huge.stl", 84 + 50ull * 50'000'000,
                           std::string(80, '\0') + little_endian(50'000'000)),
         "it is 2.3 GiB, more than the 1 GiB a mesh file may hold"},
        {test::sparse_file(folder / "many.stl", 84 + 50ull * 11'000'000, stl_head),
         "the STL declares 11,000,000 triangles, more than the 10,000,000 a mesh may have"},
        {folder.write("chunk.glb", glb_chunk),
         "the GLB header claims 4.0 GiB but the file holds 22 bytes"},
        {folder.write("total.glb", glb_total),
         "the GLB header claims 4.0 GiB but the file holds 22 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        EXPECT_EQ(load_error(c.path),
                  "Cannot read mesh file '" + c.path.string() + "': " + c.reason);
    }
}

// A triangle whose three corners are in a buffer file named by `uri`.
std::string triangle_gltf(const std::string& uri) {
    // byteLength 36 is three corners of three 4-byte floats and must match triangle_buffer. There
    // are no indices, so the corners form the triangle in order. The uri goes in unescaped, so it
    // must not contain quotes or backslashes.
    return R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],"nodes":[{"mesh":0}],
"meshes":[{"primitives":[{"attributes":{"POSITION":0}}]}],
"buffers":[{"uri":")" +
           uri + R"(","byteLength":36}],
"bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":36}],
"accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3",
"min":[0,0,0],"max":[1,1,0]}]})";
}

std::string triangle_buffer() {
    const float corners[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    // The length is passed because the raw floats contain zero bytes, which would otherwise end
    // the string early.
    return std::string(reinterpret_cast<const char*>(corners), sizeof corners);
}

TEST(LoadMeshFile, ReferencesResolveInsideTheModelsFolderOnly) {
    TempDir root;
    // A valid buffer, so following a reference to it would load a mesh. A failure below therefore
    // comes from where the file lies, not from what it holds.
    root.write("secret.bin", triangle_buffer());
    root.write("outside.mtl", "newmtl red\nKd 1 0 0\n");
    root.write("model/tri.bin", triangle_buffer());
    root.write("model/sub/deeper.bin", triangle_buffer());
    // The link's own path is inside the model folder and its target outside, so judging the
    // written path alone would let it through.
    fs::create_symlink(root / "secret.bin", root / "model/linked.bin");
    const fs::path inside = root.write("model/inside.gltf", triangle_gltf("tri.bin"));
    // `..` is not refused as such: this path steps up once but still ends inside the model folder.
    const fs::path deeper = root.write("model/deeper.gltf", triangle_gltf("sub/../sub/deeper.bin"));
    EXPECT_EQ(load_error(inside), std::nullopt);
    EXPECT_EQ(load_error(deeper), std::nullopt);

    struct Case {
        const char* name;
        std::string contents;
        std::string reference;
    };
    const Case cases[] = {
        {"up and out.gltf", triangle_gltf("../secret.bin"), "secret.bin"},
        {"system file.gltf", triangle_gltf("../../../../etc/shadow"), "etc/shadow"},
        {"link out.gltf", triangle_gltf("linked.bin"), "linked.bin"},
        {"material library.obj", "mtllib ../outside.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n",
         "outside.mtl"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path model = root.write(fs::path("model") / c.name, c.contents);
        const std::optional<std::string> error = load_error(model);
        ASSERT_TRUE(error.has_value());
        // The start and the end of the message are checked separately, which leaves open how the
        // path between them is written.
        const std::string prefix = "Cannot read mesh file '" + model.string() + "': it refers to '";
        EXPECT_TRUE(error->starts_with(prefix)) << *error;
        EXPECT_TRUE(error->ends_with(c.reference + "', outside the model's folder")) << *error;
    }
    // The reader looks for an absolute reference under the model's folder, where it is not.
    const fs::path absolute =
        root.write("model/absolute.gltf", triangle_gltf((root / "secret.bin").string()));
    // The buffer exists and is valid, so a load that followed the absolute path would succeed. The
    // wording of the error is left open.
    EXPECT_NE(load_error(absolute), std::nullopt);
}

}  // namespace
}  // namespace solvane
