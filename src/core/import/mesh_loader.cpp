#include "core/import/mesh_loader.h"

#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <assimp/Importer.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <new>
#include <sstream>
#include <string_view>

#include "core/base/ascii_case.h"
#include "core/base/error.h"
#include "core/base/path_text.h"
#include "core/files/file_budgets.h"
#include "core/files/regular_file.h"
#include "core/glyphs/recipe_limits.h"
#include "core/import/confined_mesh_io.h"

namespace solvane {

namespace fs = std::filesystem;

namespace {

using Vec3 = std::array<double, 3>;

// Below this radius every vertex sits on one point: scaling would only amplify noise.
constexpr double MIN_RADIUS = 1e-12;

[[noreturn]] void fail_unusable(const std::string& shown) {
    throw Error("No usable triangle mesh found in '" + shown + "'");
}

bool is_finite(const aiVector3D& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

Vec3 minus(const Vec3& a, const Vec3& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

double length(const Vec3& v) {
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

// Every triangle of every part in one list; the reader has already applied the parts' node
// transforms. Point and line primitives are dropped.
struct JoinedMesh {
    std::vector<Vec3> positions;
    std::vector<std::array<std::int32_t, 3>> faces;
    std::vector<std::array<float, 3>> normals;
    std::vector<bool> normal_missing;
};

JoinedMesh join_meshes(const aiScene& scene, const std::string& shown) {
    JoinedMesh joined;
    constexpr auto max_index = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
    for (unsigned m = 0; m < scene.mNumMeshes; ++m) {
        const aiMesh* mesh = scene.mMeshes[m];
        if (mesh == nullptr || (mesh->mPrimitiveTypes & aiPrimitiveType_TRIANGLE) == 0) continue;
        const std::size_t base = joined.positions.size();
        if (base + mesh->mNumVertices > max_index) fail_unusable(shown);

        const bool has_normals =
            mesh->mNormals != nullptr &&
            std::all_of(mesh->mNormals, mesh->mNormals + mesh->mNumVertices, is_finite);
        for (unsigned v = 0; v < mesh->mNumVertices; ++v) {
            const aiVector3D& p = mesh->mVertices[v];
            if (!is_finite(p)) fail_unusable(shown);
            joined.positions.push_back({p.x, p.y, p.z});
            if (has_normals) {
                const aiVector3D& n = mesh->mNormals[v];
                joined.normals.push_back({n.x, n.y, n.z});
            } else {
                joined.normals.push_back({0.0F, 0.0F, 0.0F});
            }
            joined.normal_missing.push_back(!has_normals);
        }
        for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
            const aiFace& face = mesh->mFaces[f];
            if (face.mNumIndices != 3) continue;
            std::array<std::int32_t, 3> triangle{};
            for (int corner = 0; corner < 3; ++corner) {
                const unsigned index = face.mIndices[corner];
                if (index >= mesh->mNumVertices) fail_unusable(shown);
                triangle[corner] = static_cast<std::int32_t>(base + index);
            }
            joined.faces.push_back(triangle);
        }
    }
    if (joined.positions.empty() || joined.faces.empty()) fail_unusable(shown);
    return joined;
}

// Smooth normals, weighted by triangle area, for the vertices whose part came without any.
void fill_missing_normals(JoinedMesh& mesh) {
    if (std::none_of(mesh.normal_missing.begin(), mesh.normal_missing.end(),
                     [](bool missing) { return missing; }))
        return;
    std::vector<Vec3> sums(mesh.positions.size(), Vec3{});
    for (const auto& face : mesh.faces) {
        const Vec3& a = mesh.positions[face[0]];
        const Vec3 area_normal =
            cross(minus(mesh.positions[face[1]], a), minus(mesh.positions[face[2]], a));
        for (const std::int32_t corner : face)
            for (int axis = 0; axis < 3; ++axis) sums[corner][axis] += area_normal[axis];
    }
    for (std::size_t v = 0; v < mesh.positions.size(); ++v) {
        if (!mesh.normal_missing[v]) continue;
        const double len = length(sums[v]);
        // A vertex only on degenerate triangles has no direction; any unit vector will do.
        mesh.normals[v] = len > 0.0 ? std::array<float, 3>{static_cast<float>(sums[v][0] / len),
                                                           static_cast<float>(sums[v][1] / len),
                                                           static_cast<float>(sums[v][2] / len)}
                                    : std::array<float, 3>{0.0F, 0.0F, 1.0F};
    }
}

// Centres the positions on their bounding box and scales the farthest to distance 1.
std::vector<std::array<float, 3>> normalised(std::vector<Vec3> positions) {
    Vec3 low = positions.front();
    Vec3 high = positions.front();
    for (const Vec3& p : positions) {
        for (int axis = 0; axis < 3; ++axis) {
            low[axis] = std::min(low[axis], p[axis]);
            high[axis] = std::max(high[axis], p[axis]);
        }
    }
    double radius = 0.0;
    for (Vec3& p : positions) {
        for (int axis = 0; axis < 3; ++axis) p[axis] -= (low[axis] + high[axis]) / 2.0;
        radius = std::max(radius, length(p));
    }
    const double scale = radius > MIN_RADIUS ? 1.0 / radius : 1.0;
    std::vector<std::array<float, 3>> out;
    out.reserve(positions.size());
    for (const Vec3& p : positions)
        out.push_back({static_cast<float>(p[0] * scale), static_cast<float>(p[1] * scale),
                       static_cast<float>(p[2] * scale)});
    return out;
}

// The first bytes of the file, enough to hold any PLY header worth reading.
std::string read_head(const RegularFile& file) {
    constexpr std::size_t max_header_bytes = 1 << 20;
    std::string head(max_header_bytes, '\0');
    head.resize(file.read_at(head.data(), head.size(), 0));
    return head;
}

std::uint32_t little_endian_u32(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return value;
}

// A binary STL's triangle count sizes the reader's arrays before a triangle is read: a sparse file
// of the declared size would make it fill memory with zeros.
void check_stl_count(std::string_view head, std::uint64_t file_bytes, const std::string& shown) {
    constexpr std::size_t header_bytes = 84;
    constexpr std::uint64_t triangle_bytes = 50;
    if (head.size() < header_bytes || head.starts_with("solid")) return;
    const std::uint64_t count = little_endian_u32(head, 80);
    if (count > MESH_MAX_TRIANGLES && header_bytes + count * triangle_bytes == file_bytes)
        throw Error("Cannot read mesh file '" + shown + "': the STL declares " +
                    grouped_count(static_cast<std::int64_t>(count)) + " triangles, more than the " +
                    grouped_count(static_cast<std::int64_t>(MESH_MAX_TRIANGLES)) +
                    " a mesh may have");
}

// The reader trusts a GLB's declared lengths and sets aside what they claim before finding the
// file shorter.
void check_glb_lengths(std::string_view head, std::uint64_t file_bytes, const std::string& shown) {
    constexpr std::size_t header_bytes = 12;
    constexpr std::size_t chunk_header_bytes = 8;
    if (!head.starts_with("glTF") || head.size() < header_bytes) return;
    const auto fail = [&](std::uint64_t claimed) {
        throw Error("Cannot read mesh file '" + shown + "': the GLB header claims " +
                    byte_size_text(claimed) + " but the file holds " + byte_size_text(file_bytes));
    };
    if (const std::uint64_t total = little_endian_u32(head, 8); total > file_bytes) fail(total);
    if (head.size() < header_bytes + chunk_header_bytes) return;
    const std::uint64_t chunk = little_endian_u32(head, header_bytes);
    if (chunk > file_bytes - header_bytes - chunk_header_bytes) fail(chunk);
}

// The reader hands a file to its PLY importer by content, whatever the extension. That importer
// takes "ply" in any letter case as its magic number, and first drops a whole first line when
// the file begins with a line-end byte.
bool starts_like_ply(std::string_view head) {
    constexpr std::string_view line_end_bytes("\r\n\0\f", 4);
    if (!head.empty() && line_end_bytes.find(head.front()) != std::string_view::npos) {
        const std::size_t line_feed = head.find('\n');
        if (line_feed == std::string_view::npos) return false;
        head.remove_prefix(line_feed + 1);
    }
    constexpr std::string_view magic = "ply";
    if (head.size() < magic.size()) return false;
    for (std::size_t i = 0; i < magic.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(head[i])) != magic[i]) return false;
    return true;
}

// Where the data after the PLY header starts, or npos when the header has no end. The PLY
// importer loops forever on a header that never ends, and only a whole `end_header` line ends
// it: anything else on that line makes it read on past the data.
std::size_t ply_data_start(std::string_view head) {
    constexpr std::string_view end_line = "\nend_header";
    for (std::size_t at = head.find(end_line); at != std::string_view::npos;
         at = head.find(end_line, at + 1)) {
        const std::size_t after = at + end_line.size();
        const std::string_view rest = head.substr(after);
        if (rest.starts_with("\n")) return after + 1;
        if (rest.starts_with("\r\n")) return after + 2;
    }
    return std::string_view::npos;
}

// The PLY importer sets aside room for every declared element before reading any, so an absurd
// count exhausts memory or takes hours. Every value takes at least one byte, in text or binary.
bool ply_counts_fit(std::string_view header, std::uintmax_t data_bytes) {
    std::uintmax_t remaining = data_bytes;
    std::uintmax_t count = 0;
    std::uintmax_t values = 0;
    const auto take_element = [&] {
        const std::uintmax_t bytes_each = std::max<std::uintmax_t>(values, 1);
        if (count > remaining / bytes_each) return false;
        remaining -= count * bytes_each;
        return true;
    };
    std::istringstream lines{std::string(header)};
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string keyword;
        words >> keyword;
        if (keyword == "property") {
            ++values;
        } else if (keyword == "element") {
            if (!take_element()) return false;
            std::string name;
            std::string number;
            words >> name >> number;
            count = 0;
            values = 0;
            if (std::from_chars(number.data(), number.data() + number.size(), count).ec ==
                std::errc::result_out_of_range)
                return false;
        }
    }
    return take_element();
}

// Turns away, before the reader sees them, the PLY headers it would never finish with.
void check_ply_header(std::string_view head, std::uintmax_t file_bytes, const std::string& shown) {
    const std::size_t data_start = ply_data_start(head);
    if (data_start == std::string_view::npos)
        throw Error("Cannot read mesh file '" + shown + "': the PLY header has no end");
    if (!ply_counts_fit(head.substr(0, data_start), file_bytes - data_start))
        throw Error("Cannot read mesh file '" + shown +
                    "': the PLY header declares more elements than the file holds");
}

}  // namespace

void check_mesh_file(const fs::path& path) {
    const std::string shown = path_to_utf8(path);
    const std::string ext = lower_extension(path);
    if (std::find(SUPPORTED_EXTENSIONS.begin(), SUPPORTED_EXTENSIONS.end(), ext) ==
        SUPPORTED_EXTENSIONS.end())
        throw Error("Unsupported mesh file '" + shown + "': use .obj, .stl, .ply, .glb or .gltf");

    const RegularFile file = [&] {
        try {
            return RegularFile(path, MESH_FILE_BUDGET);
        } catch (const FileRefused& refused) {
            throw Error("Cannot read mesh file '" + shown + "': " + refused.reason());
        }
    }();
    const std::string head = read_head(file);
    if (starts_like_ply(head)) check_ply_header(head, file.size(), shown);
    check_stl_count(head, file.size(), shown);
    check_glb_lengths(head, file.size(), shown);
}

MeshData load_mesh_file(const fs::path& path) {
    const std::string shown = path_to_utf8(path);
    check_mesh_file(path);

    Assimp::Importer importer;
    auto* io = new ConfinedMeshIo(path);
    importer.SetIOHandler(io);  // the importer owns it
    const unsigned flags = aiProcess_ValidateDataStructure | aiProcess_Triangulate |
                           aiProcess_JoinIdenticalVertices | aiProcess_PreTransformVertices |
                           aiProcess_SortByPType;
    const aiScene* scene = importer.ReadFile(shown, flags);
    if (io->refused()) {
        throw Error("Cannot read mesh file '" + shown + "': it refers to '" + *io->refused() +
                    "', outside the model's folder");
    }
    if (scene == nullptr) {
        // Validation rejects what parsed but is no usable mesh: no faces, indices out of range.
        const std::string reason = importer.GetErrorString();
        // The reader turns a failed allocation into an error text; the worker reports it as the
        // memory limit it is.
        if (reason.find("bad_alloc") != std::string::npos) throw std::bad_alloc();
        if (reason.starts_with("Validation failed")) fail_unusable(shown);
        throw Error("Cannot read mesh file '" + shown + "': " + reason);
    }

    JoinedMesh joined = join_meshes(*scene, shown);
    fill_missing_normals(joined);

    MeshData mesh;
    mesh.name = path_to_utf8(path.stem());
    mesh.vertices = normalised(std::move(joined.positions));
    mesh.faces = std::move(joined.faces);
    mesh.normals = std::move(joined.normals);
    return mesh;
}

}  // namespace solvane
