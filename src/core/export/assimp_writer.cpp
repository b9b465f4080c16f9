/*
 * Flattens an instanced model into a few large world-space meshes and has Assimp turn them into
 * file bytes in memory. Each instance's vertices are transformed and appended to the part for its
 * material and primitive kind, so parts must be complete before any Assimp mesh is built from
 * them. The finished aiScene owns the nodes, materials and meshes hung on it, and the exported
 * blobs are copied into the returned files. Progress is reported during gathering and once before
 * the export, and a false answer from the callback ends the work with nothing returned.
 */
#include "core/export/assimp_writer.h"

#include <assimp/material.h>
#include <assimp/scene.h>
#include <assimp/Exporter.hpp>

#include <map>
#include <memory>

#include "core/base/error.h"

namespace solvane {

namespace {

constexpr std::size_t PROGRESS_STEP = 4096;

// Positions, normals and colours grow together, one entry per vertex, whether or not the target
// format will use them. Corners index into those lists.
struct Accumulated {
    std::vector<aiVector3D> positions, normals;
    std::vector<aiColor4D> colours;
    std::vector<unsigned> corners;  // of every face, `corners_per_face` each
    PrimitiveKind kind = PrimitiveKind::Triangles;
    std::size_t material = 0;
};

std::size_t corners_per_face(PrimitiveKind kind) {
    return kind == PrimitiveKind::Triangles ? 3 : kind == PrimitiveKind::Lines ? 2 : 1;
}

aiColor4D colour_of(const Rgba& c) {
    return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
}

// Appends one instance to a part, already in world space, so a mesh shared by several instances is
// written out again for each of them.
void place(const ExportMesh& mesh, const ExportInstance& instance, const ExportMaterial& material,
           Accumulated& out) {
    const Mat4& m = instance.matrix;
    // The inverse transpose keeps normals perpendicular to their surface under uneven scale: with
    // a scale of (2, 1, 1), the normal (1, 1, 0) becomes (0.5, 1, 0) before it is renormalised.
    const Mat3 normal_matrix = m.block<3, 3>(0, 0).inverse().transpose();
    const bool has_normals = mesh.normals.size() == mesh.positions.size();
    const bool has_colours =
        mesh.colours.size() / 4 == mesh.vertex_count() && !mesh.colours.empty();
    // Mesh indices count from 0 within their own mesh, so they are shifted past the vertices
    // already in the part: with 8 present, index 2 becomes 10. This must be read before the loop
    // appends anything.
    const auto first = static_cast<unsigned>(out.positions.size());
    for (std::size_t v = 0; v < mesh.vertex_count(); ++v) {
        const Vec3 p =
            (m * Vec3(mesh.positions[3 * v], mesh.positions[3 * v + 1], mesh.positions[3 * v + 2])
                     .homogeneous())
                .head<3>();
        out.positions.emplace_back(static_cast<float>(p.x()), static_cast<float>(p.y()),
                                   static_cast<float>(p.z()));
        Vec3 n(0, 0, 1);
        if (has_normals) {
            n = normal_matrix *
                Vec3(mesh.normals[3 * v], mesh.normals[3 * v + 1], mesh.normals[3 * v + 2]);
            const double length = n.norm();
            // A flattened axis makes the matrix singular and its inverse non-finite; such normals,
            // and zero-length ones, fall back to +z so that no NaN reaches the file.
            n = length > 1e-12 && std::isfinite(length) ? Vec3(n / length) : Vec3(0, 0, 1);
        }
        out.normals.emplace_back(static_cast<float>(n.x()), static_cast<float>(n.y()),
                                 static_cast<float>(n.z()));
        aiColor4D colour = colour_of(material.colour);
        if (has_colours) {
            const aiColor4D own(mesh.colours[4 * v] / 255.0f, mesh.colours[4 * v + 1] / 255.0f,
                                mesh.colours[4 * v + 2] / 255.0f, mesh.colours[4 * v + 3] / 255.0f);
            // Vertex colours tint the material colour channel by channel, alpha included, so a
            // white material leaves them unchanged.
            colour = {colour.r * own.r, colour.g * own.g, colour.b * own.b, colour.a * own.a};
        }
        out.colours.push_back(colour);
    }
    // Points carry no indices, so each vertex becomes a face of one corner.
    if (mesh.kind == PrimitiveKind::Points) {
        for (std::size_t v = 0; v < mesh.vertex_count(); ++v)
            out.corners.push_back(first + static_cast<unsigned>(v));
        return;
    }
    // The integer division drops a trailing incomplete primitive: 8 triangle indices give 8 / 3 *
    // 3 = 6. Later faces in the part would otherwise be cut at the wrong corners.
    const std::size_t whole =
        mesh.indices.size() / corners_per_face(mesh.kind) * corners_per_face(mesh.kind);
    for (std::size_t i = 0; i < whole; ++i) out.corners.push_back(first + mesh.indices[i]);
}

// The caller takes ownership of the returned mesh. Its arrays come from new[] because aiMesh's
// destructor releases them with delete[].
aiMesh* make_mesh(const Accumulated& a, bool vertex_colours) {
    auto mesh = std::make_unique<aiMesh>();
    mesh->mMaterialIndex = static_cast<unsigned>(a.material);
    mesh->mPrimitiveTypes = a.kind == PrimitiveKind::Triangles ? aiPrimitiveType_TRIANGLE
                            : a.kind == PrimitiveKind::Lines   ? aiPrimitiveType_LINE
                                                               : aiPrimitiveType_POINT;
    const auto count = static_cast<unsigned>(a.positions.size());
    mesh->mNumVertices = count;
    mesh->mVertices = new aiVector3D[count];
    std::copy(a.positions.begin(), a.positions.end(), mesh->mVertices);
    if (a.kind == PrimitiveKind::Triangles) {
        mesh->mNormals = new aiVector3D[count];
        std::copy(a.normals.begin(), a.normals.end(), mesh->mNormals);
    }
    if (vertex_colours) {
        mesh->mColors[0] = new aiColor4D[count];
        std::copy(a.colours.begin(), a.colours.end(), mesh->mColors[0]);
    }
    const std::size_t per_face = corners_per_face(a.kind);
    const std::size_t faces = a.corners.size() / per_face;
    mesh->mNumFaces = static_cast<unsigned>(faces);
    mesh->mFaces = new aiFace[faces];
    for (std::size_t f = 0; f < faces; ++f) {
        aiFace& face = mesh->mFaces[f];
        face.mNumIndices = static_cast<unsigned>(per_face);
        face.mIndices = new unsigned[per_face];
        std::copy_n(a.corners.begin() + static_cast<std::ptrdiff_t>(f * per_face), per_face,
                    face.mIndices);
    }
    return mesh.release();
}

aiMaterial* make_material(const ExportMaterial& m, std::size_t index) {
    auto material = std::make_unique<aiMaterial>();
    const aiString name("colour_" + std::to_string(index));
    material->AddProperty(&name, AI_MATKEY_NAME);
    const aiColor3D diffuse(m.colour.r / 255.0f, m.colour.g / 255.0f, m.colour.b / 255.0f);
    material->AddProperty(&diffuse, 1, AI_MATKEY_COLOR_DIFFUSE);
    // The diffuse colour has no alpha channel, so translucency travels as a separate opacity
    // property.
    const float opacity = m.colour.a / 255.0f;
    material->AddProperty(&opacity, 1, AI_MATKEY_OPACITY);
    return material.release();
}

}  // namespace

std::optional<std::vector<FlatFile>> flat_files(const ExportModel& model, FlatFormat format,
                                                const std::string& stem,
                                                const ExportProgress& progress) {
    const bool triangles_only = format != FlatFormat::Obj;
    const bool vertex_colours = format == FlatFormat::Ply;
    // Kind is part of the key because a part's corners are all cut into faces of one size; lines
    // and triangles of the same material therefore become separate meshes.
    std::map<std::pair<std::size_t, PrimitiveKind>, Accumulated> parts;
    // Gathering fills just under half of the progress range: with 10000 instances, the report at
    // 4096 is 4096 / 20001, about 0.2.
    const double total = static_cast<double>(model.instances.size()) * 2.0 + 1.0;
    std::size_t done = 0;
    for (const ExportInstance& instance : model.instances) {
        const ExportMesh& mesh = model.meshes[instance.mesh];
        if (!triangles_only || mesh.kind == PrimitiveKind::Triangles) {
            Accumulated& part = parts[{instance.material, mesh.kind}];
            part.kind = mesh.kind;
            part.material = instance.material;
            place(mesh, instance, model.materials[instance.material], part);
        }
        // Skipped instances count too, so progress keeps moving through a run of lines or points
        // in an STL or PLY export.
        if (++done % PROGRESS_STEP == 0 && progress && !progress(done / total)) return std::nullopt;
    }

    aiScene scene;
    scene.mRootNode = new aiNode("Solvane scene");
    // A model without materials still gets one, made from the default white ExportMaterial.
    scene.mNumMaterials = static_cast<unsigned>(std::max<std::size_t>(model.materials.size(), 1));
    scene.mMaterials = new aiMaterial*[scene.mNumMaterials];
    for (std::size_t i = 0; i < scene.mNumMaterials; ++i)
        scene.mMaterials[i] =
            make_material(i < model.materials.size() ? model.materials[i] : ExportMaterial{}, i);
    scene.mNumMeshes = static_cast<unsigned>(parts.size());
    scene.mMeshes = new aiMesh*[std::max<std::size_t>(parts.size(), 1)];
    scene.mRootNode->mNumMeshes = scene.mNumMeshes;
    scene.mRootNode->mMeshes = new unsigned[std::max<std::size_t>(parts.size(), 1)];
    unsigned index = 0;
    for (const auto& [key, part] : parts) {
        scene.mMeshes[index] = make_mesh(part, vertex_colours);
        scene.mRootNode->mMeshes[index] = index;
        ++index;
    }
    if (progress && !progress(0.75)) return std::nullopt;

    // PLY as text: colours of the library's binary PLY (5.2.5) do not read back as written.
    const char* format_id = format == FlatFormat::Obj   ? "obj"
                            : format == FlatFormat::Stl ? "stlb"
                                                        : "ply";
    // The exporter owns the blob chain, so it has to outlive the loop that copies the bytes out.
    Assimp::Exporter exporter;
    const aiExportDataBlob* blob = exporter.ExportToBlob(&scene, format_id);
    if (blob == nullptr)
        throw Error(std::string("the mesh library could not write it: ") +
                    exporter.GetErrorString());
    std::vector<FlatFile> files;
    for (; blob != nullptr; blob = blob->next) {
        const std::string name = blob->name.C_Str();
        files.push_back({name.empty() ? "" : "." + name,
                         std::string(static_cast<const char*>(blob->data), blob->size)});
    }
    // Written to memory, the OBJ names its materials after a placeholder file.
    if (format == FlatFormat::Obj && !files.empty()) {
        std::string& obj = files.front().bytes;
        const std::size_t at = obj.find("mtllib ");
        if (at != std::string::npos) {
            // If the line has no newline, end is npos and the replacement runs to the end of the
            // text.
            const std::size_t end = obj.find('\n', at);
            obj.replace(at, end - at, "mtllib " + stem + ".mtl");
        }
    }
    return files;
}

}  // namespace solvane
