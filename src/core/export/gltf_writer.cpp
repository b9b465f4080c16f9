#include "core/export/gltf_writer.h"

#include <Eigen/Geometry>
#include <Eigen/SVD>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "core/base/error.h"
#include "core/base/version.h"
#include "core/files/regular_file.h"

namespace solvane {

namespace {

using nlohmann::json;

constexpr int ARRAY_BUFFER = 34962;
constexpr int ELEMENT_ARRAY_BUFFER = 34963;
constexpr int FLOAT = 5126;
constexpr int UNSIGNED_INT = 5125;
constexpr int MODE_POINTS = 0;
constexpr int MODE_LINES = 1;
constexpr std::size_t PROGRESS_STEP = 4096;
// Columns this close to orthogonal make a rotation and a scale; others need a second node.
constexpr double ORTHOGONAL_TOLERANCE = 1e-6;

// Numbers as the file needs them and no longer: positions and scales to single precision's seven
// significant digits, unit quantities (rotations, colours) to fixed decimals. Full double
// digits would make the nodes of a large scene half as large again.
json rounded(double value, std::chars_format format, int precision) {
    char text[40];
    const auto end = std::to_chars(text, text + sizeof text, value, format, precision).ptr;
    double shortened = 0.0;
    std::from_chars(text, end, shortened);
    // Whole numbers without their ".0", and never "-0".
    if (shortened == std::trunc(shortened) && std::abs(shortened) < 1e15)
        return static_cast<std::int64_t>(shortened);
    return shortened;
}

// How many digits a node's numbers keep.
struct Digits {
    int translation = 7;  // significant
    int scale = 6;        // significant
    // Decimals of the quaternion: 5 put an angle within 2e-5 radians, its unit length far within
    // what readers check.
    int rotation = 5;
};
constexpr Digits GLYPH_DIGITS{};
// A frame's rounding reaches every child placed in it, magnified along the frame's longest axis
// when a child lies along its shortest: two digits more, for one or two nodes per parent.
constexpr Digits FRAME_DIGITS{.translation = 9, .scale = 8, .rotation = 7};
constexpr int MAX_EXTRA_CHILD_DECIMALS = 2;

// 8-bit colours in linear light differ by at least 3e-4, so four decimals keep every one apart.
json colour_number(double value) {
    return rounded(value, std::chars_format::fixed, 4);
}

json vector3(const Vec3& v, int significant) {
    auto number = [&](double value) {
        return rounded(value, std::chars_format::general, significant);
    };
    return {number(v.x()), number(v.y()), number(v.z())};
}

// Colours are stored as the display shows them (sRGB); glTF wants linear factors.
double linear_channel(int byte) {
    const double c = byte / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

std::optional<std::string> image_mime(const std::string& bytes) {
    if (bytes.size() >= 8 && bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0) return "image/png";
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xff\xd8\xff") == 0) return "image/jpeg";
    return std::nullopt;
}

std::string read_image(const TextureImage& image, std::int64_t texture_id) {
    if (!image.bytes.empty()) return image.bytes;
    // A pipe or a device in the media folder would hold the export for good or fill memory.
    constexpr FileBudget image_budget{"a texture image", std::uint64_t{256} << 20};
    std::string bytes;
    try {
        bytes = read_regular_file(image.file, image_budget);
    } catch (const Error&) {
    }
    if (bytes.empty())
        throw Error("the image of texture " + std::to_string(texture_id) + " ('" +
                    image.file.string() + "') cannot be read");
    return bytes;
}

std::string base64(const std::string& bytes) {
    static constexpr char DIGITS[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const auto n = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16 |
                       static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8 |
                       static_cast<unsigned char>(bytes[i + 2]);
        for (int shift : {18, 12, 6, 0}) out.push_back(DIGITS[(n >> shift) & 63]);
    }
    if (i < bytes.size()) {
        std::uint32_t n = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
        if (i + 1 < bytes.size())
            n |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
        out.push_back(DIGITS[(n >> 18) & 63]);
        out.push_back(DIGITS[(n >> 12) & 63]);
        out.push_back(i + 1 < bytes.size() ? DIGITS[(n >> 6) & 63] : '=');
        out.push_back('=');
    }
    return out;
}

// A node's placement as glTF can state it: translation, rotation and scale, with the rotation
// of a second, inner node when the matrix shears (a glyph under a parent stretched unevenly).
// A = U S V^T puts U and S on the outer node and V^T on the inner one.
struct Placement {
    Vec3 translation = Vec3::Zero();
    Eigen::Quaterniond rotation = Eigen::Quaterniond::Identity();
    Vec3 scale = Vec3::Ones();
    std::optional<Eigen::Quaterniond> inner_rotation;
};

Placement placement_of(const Mat4& m) {
    Placement p;
    p.translation = m.block<3, 1>(0, 3);
    const Mat3 a = m.block<3, 3>(0, 0);
    const Vec3 lengths = a.colwise().norm();
    if (lengths.minCoeff() > 0.0) {
        Mat3 r = a * lengths.cwiseInverse().asDiagonal();
        Vec3 scale = lengths;
        if (r.determinant() < 0.0) {
            r.col(0) = -r.col(0);
            scale.x() = -scale.x();
        }
        if ((r.transpose() * r - Mat3::Identity()).cwiseAbs().maxCoeff() < ORTHOGONAL_TOLERANCE) {
            p.rotation = Eigen::Quaterniond(r).normalized();
            p.scale = scale;
            return p;
        }
    }
    const Eigen::JacobiSVD<Mat3> svd(a, Eigen::ComputeFullU | Eigen::ComputeFullV);
    Mat3 u = svd.matrixU(), v = svd.matrixV();
    if (u.determinant() < 0.0) u.col(2) = -u.col(2);
    if (v.determinant() < 0.0) v.col(2) = -v.col(2);
    // The signed scales of the proper rotations: a mirror shows as a negative one.
    const Vec3 s = (u.transpose() * a * v).diagonal();
    p.rotation = Eigen::Quaterniond(u).normalized();
    p.scale = s;
    p.inner_rotation = Eigen::Quaterniond(Mat3(v.transpose())).normalized();
    return p;
}

void put_rotation(json& node, Eigen::Quaterniond q, int decimals) {
    if (q.isApprox(Eigen::Quaterniond::Identity(), 1e-12)) return;
    // q and -q are one rotation: the one with fewer minus signs is the shorter text.
    const int negative = (q.x() < 0.0) + (q.y() < 0.0) + (q.z() < 0.0) + (q.w() < 0.0);
    if (negative > 2 || (negative == 2 && q.w() < 0.0)) q.coeffs() = -q.coeffs();
    auto number = [&](double value) { return rounded(value, std::chars_format::fixed, decimals); };
    node["rotation"] = {number(q.x()), number(q.y()), number(q.z()), number(q.w())};
}

// A node's translation, rotation and scale, each left out when it changes nothing.
void put_placement(json& node, const Placement& p, const Digits& digits) {
    if (!p.translation.isZero(0.0))
        node["translation"] = vector3(p.translation, digits.translation);
    put_rotation(node, p.rotation, digits.rotation);
    if (!p.scale.isOnes(0.0)) node["scale"] = vector3(p.scale, digits.scale);
}

// Frames stretched this unevenly or more would lose the children's digits placed in them.
constexpr double FRAME_CONDITION_LIMIT = 1e6;
// A frame pays for its node when this many sheared children share it.
constexpr std::size_t FRAME_MIN_CHILDREN = 2;

class GltfBuilder {
  public:
    GltfBuilder(const ExportModel& model,
                const std::unordered_map<std::int64_t, TextureImage>& textures)
        : model_(model), textures_(textures) {
        doc_["asset"] = {{"version", "2.0"},
                         {"generator", std::string(PRODUCT_NAME) + " " + PRODUCT_VERSION}};
        for (const char* list :
             {"nodes", "meshes", "materials", "accessors", "bufferViews", "images", "textures"})
            doc_[list] = json::array();
    }

    bool build(const ExportProgress& progress) {
        plan_frames();
        const double total = static_cast<double>(model_.instances.size()) + 1.0;
        std::size_t done = 0;
        for (std::size_t i = 0; i < model_.instances.size(); ++i) {
            add_instance(i);
            if (++done % PROGRESS_STEP == 0 && progress && !progress(done / total)) return false;
        }
        json scene_nodes = std::move(scene_nodes_);
        json scene = json::object();
        if (!scene_nodes.empty()) scene["nodes"] = std::move(scene_nodes);
        doc_["scenes"] = json::array({std::move(scene)});
        doc_["scene"] = 0;
        if (unlit_used_) doc_["extensionsUsed"] = json::array({"KHR_materials_unlit"});
        if (!doc_["textures"].empty()) doc_["samplers"] = json::array({json::object()});
        for (const char* list :
             {"nodes", "meshes", "materials", "accessors", "bufferViews", "images", "textures"})
            if (doc_[list].empty()) doc_.erase(list);
        while (bin_.size() % 4 != 0) bin_.push_back('\0');
        return true;
    }

    std::string text() {
        if (!bin_.empty())
            doc_["buffers"] =
                json::array({{{"byteLength", bin_.size()},
                              {"uri", "data:application/octet-stream;base64," + base64(bin_)}}});
        return doc_.dump();
    }

    std::string binary() {
        if (!bin_.empty()) doc_["buffers"] = json::array({{{"byteLength", bin_.size()}}});
        std::string chunk = doc_.dump();
        while (chunk.size() % 4 != 0) chunk.push_back(' ');
        std::string out;
        out.reserve(12 + 8 + chunk.size() + 8 + bin_.size());
        auto put32 = [&](std::uint32_t v) {
            for (int k = 0; k < 4; ++k) out.push_back(static_cast<char>((v >> (8 * k)) & 0xff));
        };
        const std::size_t total = 12 + 8 + chunk.size() + (bin_.empty() ? 0 : 8 + bin_.size());
        put32(0x46546C67);  // "glTF"
        put32(2);
        put32(static_cast<std::uint32_t>(total));
        put32(static_cast<std::uint32_t>(chunk.size()));
        put32(0x4E4F534A);  // "JSON"
        out += chunk;
        if (!bin_.empty()) {
            put32(static_cast<std::uint32_t>(bin_.size()));
            put32(0x004E4942);  // "BIN\0"
            out += bin_;
        }
        return out;
    }

  private:
    struct Accessors {
        int position = -1, normal = -1, uv = -1, colour = -1, indices = -1;
    };

    int add_view(const void* data, std::size_t bytes, std::optional<int> target) {
        while (bin_.size() % 4 != 0) bin_.push_back('\0');
        json view = {{"buffer", 0}, {"byteOffset", bin_.size()}, {"byteLength", bytes}};
        if (target) view["target"] = *target;
        bin_.append(static_cast<const char*>(data), bytes);
        doc_["bufferViews"].push_back(std::move(view));
        return static_cast<int>(doc_["bufferViews"].size()) - 1;
    }

    int add_accessor(const std::vector<float>& values, int components, const char* type,
                     bool bounds) {
        const int view = add_view(values.data(), values.size() * sizeof(float), ARRAY_BUFFER);
        json accessor = {{"bufferView", view},
                         {"componentType", FLOAT},
                         {"count", values.size() / components},
                         {"type", type}};
        if (bounds) {
            std::vector<float> lo(components, INFINITY), hi(components, -INFINITY);
            for (std::size_t i = 0; i < values.size(); ++i) {
                lo[i % components] = std::min(lo[i % components], values[i]);
                hi[i % components] = std::max(hi[i % components], values[i]);
            }
            // Exact values: the validator compares them with the data's own.
            accessor["min"] = json(std::vector<double>(lo.begin(), lo.end()));
            accessor["max"] = json(std::vector<double>(hi.begin(), hi.end()));
        }
        doc_["accessors"].push_back(std::move(accessor));
        return static_cast<int>(doc_["accessors"].size()) - 1;
    }

    const Accessors& accessors(std::size_t mesh_index) {
        auto found = accessors_.find(mesh_index);
        if (found != accessors_.end()) return found->second;
        const ExportMesh& mesh = model_.meshes[mesh_index];
        Accessors a;
        a.position = add_accessor(mesh.positions, 3, "VEC3", true);
        if (mesh.normals.size() == mesh.positions.size()) {
            // Normals must be unit length: a degenerate one points along +Z.
            std::vector<float> normals(mesh.normals.size());
            for (std::size_t i = 0; i + 2 < normals.size(); i += 3) {
                Eigen::Vector3f n(mesh.normals[i], mesh.normals[i + 1], mesh.normals[i + 2]);
                const float length = n.norm();
                n = std::isfinite(length) && length > 1e-12f ? Eigen::Vector3f(n / length)
                                                             : Eigen::Vector3f(0, 0, 1);
                normals[i] = n.x(), normals[i + 1] = n.y(), normals[i + 2] = n.z();
            }
            a.normal = add_accessor(normals, 3, "VEC3", false);
        }
        if (mesh.uvs.size() / 2 == mesh.vertex_count() && !mesh.uvs.empty())
            a.uv = add_accessor(mesh.uvs, 2, "VEC2", false);
        if (mesh.colours.size() / 4 == mesh.vertex_count() && !mesh.colours.empty()) {
            std::vector<float> colours(mesh.colours.size());
            for (std::size_t i = 0; i < colours.size(); ++i)
                colours[i] = i % 4 == 3 ? mesh.colours[i] / 255.0f
                                        : static_cast<float>(linear_channel(mesh.colours[i]));
            a.colour = add_accessor(colours, 4, "VEC4", false);
        }
        if (mesh.kind != PrimitiveKind::Points) {
            const int view =
                add_view(mesh.indices.data(), mesh.indices.size() * sizeof(std::uint32_t),
                         ELEMENT_ARRAY_BUFFER);
            doc_["accessors"].push_back({{"bufferView", view},
                                         {"componentType", UNSIGNED_INT},
                                         {"count", mesh.indices.size()},
                                         {"type", "SCALAR"}});
            a.indices = static_cast<int>(doc_["accessors"].size()) - 1;
        }
        return accessors_.emplace(mesh_index, a).first->second;
    }

    std::optional<int> texture(std::int64_t texture_id) {
        const auto cached = textures_done_.find(texture_id);
        if (cached != textures_done_.end()) return cached->second;
        std::optional<int> index;
        const auto found = textures_.find(texture_id);
        if (found != textures_.end()) {
            const std::string bytes = read_image(found->second, texture_id);
            if (const auto mime = image_mime(bytes)) {
                const int view = add_view(bytes.data(), bytes.size(), std::nullopt);
                doc_["images"].push_back({{"bufferView", view}, {"mimeType", *mime}});
                doc_["textures"].push_back({{"source", doc_["images"].size() - 1}, {"sampler", 0}});
                index = static_cast<int>(doc_["textures"].size()) - 1;
            }
        }
        textures_done_.emplace(texture_id, index);
        return index;
    }

    int material(std::size_t material_index, bool blend, bool textured) {
        const ExportMaterial& m = model_.materials[material_index];
        const auto key = std::make_tuple(material_index, blend, textured && m.texture_id > 0);
        const auto found = materials_.find(key);
        if (found != materials_.end()) return found->second;
        json pbr = {
            {"baseColorFactor",
             {colour_number(linear_channel(m.colour.r)), colour_number(linear_channel(m.colour.g)),
              colour_number(linear_channel(m.colour.b)), colour_number(m.colour.a / 255.0)}},
            {"metallicFactor", 0}};
        if (textured && m.texture_id > 0)
            if (const auto index = texture(m.texture_id))
                pbr["baseColorTexture"] = {{"index", *index}};
        json out = {{"pbrMetallicRoughness", std::move(pbr)}};
        if (blend || m.blends()) out["alphaMode"] = "BLEND";
        if (m.double_sided) out["doubleSided"] = true;
        if (m.unlit) {
            out["extensions"] = {{"KHR_materials_unlit", json::object()}};
            unlit_used_ = true;
        }
        doc_["materials"].push_back(std::move(out));
        const int index = static_cast<int>(doc_["materials"].size()) - 1;
        materials_.emplace(key, index);
        return index;
    }

    int mesh(std::size_t mesh_index, std::size_t material_index) {
        const auto key = std::make_pair(mesh_index, material_index);
        const auto found = meshes_.find(key);
        if (found != meshes_.end()) return found->second;
        const ExportMesh& m = model_.meshes[mesh_index];
        const Accessors& a = accessors(mesh_index);
        json attributes = {{"POSITION", a.position}};
        if (a.normal >= 0) attributes["NORMAL"] = a.normal;
        if (a.uv >= 0) attributes["TEXCOORD_0"] = a.uv;
        if (a.colour >= 0) attributes["COLOR_0"] = a.colour;
        json primitive = {
            {"attributes", std::move(attributes)},
            {"material", material(material_index, m.translucent_vertices(), a.uv >= 0)}};
        // Triangles are the default mode.
        if (m.kind != PrimitiveKind::Triangles)
            primitive["mode"] = m.kind == PrimitiveKind::Lines ? MODE_LINES : MODE_POINTS;
        if (a.indices >= 0) primitive["indices"] = a.indices;
        json out = {{"primitives", json::array({std::move(primitive)})}};
        // A shape in many colours is many meshes: its name goes on the first, which is enough to
        // find it by and saves a large scene a name per colour.
        if (named_meshes_.insert(mesh_index).second) out["name"] = m.name;
        doc_["meshes"].push_back(std::move(out));
        const int index = static_cast<int>(doc_["meshes"].size()) - 1;
        meshes_.emplace(key, index);
        return index;
    }

    // Each instance's own placement, and which frames enough sheared instances share to be
    // worth a node: a glyph under a parent stretched unevenly then costs one node, placed in
    // its parent's frame, instead of the two its sheared matrix needs alone.
    void plan_frames() {
        placements_.reserve(model_.instances.size());
        std::vector<std::size_t> sheared(model_.frames.size(), 0);
        for (const ExportInstance& instance : model_.instances) {
            placements_.push_back(placement_of(instance.matrix));
            if (placements_.back().inner_rotation && instance.frame &&
                *instance.frame < sheared.size())
                ++sheared[*instance.frame];
        }
        frame_inverse_.resize(model_.frames.size());
        frame_child_digits_.resize(model_.frames.size());
        frame_holder_.assign(model_.frames.size(), -1);
        for (std::size_t f = 0; f < model_.frames.size(); ++f) {
            if (sheared[f] < FRAME_MIN_CHILDREN) continue;
            const Mat4& frame = model_.frames[f];
            const Eigen::JacobiSVD<Mat3> svd(Mat3(frame.block<3, 3>(0, 0)));
            const Vec3 s = svd.singularValues();
            if (!(s.minCoeff() > 0.0) || !(s.maxCoeff() < FRAME_CONDITION_LIMIT * s.minCoeff()))
                continue;
            frame_inverse_[f] = frame.inverse();
            // A child's turn, rounded, moves it by up to the frame's stretch times the error
            // where the frame maps it: its quaternion gets about a decimal more for each tenfold
            // of the stretch, which keeps children as close as glyphs placed on their own.
            const int extra =
                std::clamp(static_cast<int>(std::lround(std::log10(s.maxCoeff() / s.minCoeff()))),
                           0, MAX_EXTRA_CHILD_DECIMALS);
            frame_child_digits_[f].rotation = GLYPH_DIGITS.rotation + extra;
        }
    }

    // The frame's nodes, made on first use: the node its children go into.
    int frame_holder(std::size_t f) {
        if (frame_holder_[f] >= 0) return frame_holder_[f];
        const Placement p = placement_of(model_.frames[f]);
        json outer = json::object();
        put_placement(outer, p, FRAME_DIGITS);
        json& nodes = doc_["nodes"];
        int holder = -1;
        if (p.inner_rotation) {
            json inner = json::object();
            put_rotation(inner, *p.inner_rotation, FRAME_DIGITS.rotation);
            nodes.push_back(std::move(inner));
            holder = static_cast<int>(nodes.size()) - 1;
            outer["children"] = json::array({holder});
            nodes.push_back(std::move(outer));
        } else {
            nodes.push_back(std::move(outer));
            holder = static_cast<int>(nodes.size()) - 1;
        }
        scene_nodes_.push_back(static_cast<int>(nodes.size()) - 1);
        frame_holder_[f] = holder;
        return holder;
    }

    void add_instance(std::size_t index) {
        const ExportInstance& instance = model_.instances[index];
        const int mesh_index = mesh(instance.mesh, instance.material);
        const Placement& own = placements_[index];
        if (own.inner_rotation && instance.frame && frame_inverse_[*instance.frame]) {
            const std::size_t f = *instance.frame;
            const Placement within = placement_of(*frame_inverse_[f] * instance.matrix);
            if (!within.inner_rotation) {
                json node = {{"name", instance.name}, {"mesh", mesh_index}};
                put_placement(node, within, frame_child_digits_[f]);
                const int holder = frame_holder(f);
                json& nodes = doc_["nodes"];
                nodes.push_back(std::move(node));
                nodes[static_cast<std::size_t>(holder)]["children"].push_back(nodes.size() - 1);
                return;
            }
        }
        json node = {{"name", instance.name}};
        put_placement(node, own, GLYPH_DIGITS);
        json& nodes = doc_["nodes"];
        if (own.inner_rotation) {
            json inner = {{"mesh", mesh_index}};
            put_rotation(inner, *own.inner_rotation, GLYPH_DIGITS.rotation);
            nodes.push_back(std::move(inner));
            node["children"] = json::array({nodes.size() - 1});
        } else {
            node["mesh"] = mesh_index;
        }
        nodes.push_back(std::move(node));
        scene_nodes_.push_back(static_cast<int>(nodes.size()) - 1);
    }

    const ExportModel& model_;
    const std::unordered_map<std::int64_t, TextureImage>& textures_;
    json doc_ = json::object();
    std::string bin_;
    bool unlit_used_ = false;
    std::map<std::size_t, Accessors> accessors_;
    std::map<std::tuple<std::size_t, bool, bool>, int> materials_;
    std::map<std::pair<std::size_t, std::size_t>, int> meshes_;
    std::map<std::int64_t, std::optional<int>> textures_done_;
    std::set<std::size_t> named_meshes_;
    json scene_nodes_ = json::array();
    std::vector<Placement> placements_;               // by instance
    std::vector<std::optional<Mat4>> frame_inverse_;  // by frame; none when not used
    std::vector<Digits> frame_child_digits_;          // by frame
    std::vector<int> frame_holder_;                   // by frame; -1 until made
};

}  // namespace

std::optional<std::string> gltf_bytes(
    const ExportModel& model, const std::unordered_map<std::int64_t, TextureImage>& textures,
    GltfContainer container, const ExportProgress& progress) {
    GltfBuilder builder(model, textures);
    if (!builder.build(progress)) return std::nullopt;
    return container == GltfContainer::Binary ? builder.binary() : builder.text();
}

}  // namespace solvane
