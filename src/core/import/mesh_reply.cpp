/*
 * Packs a mesh or an error message into one byte string and unpacks it again. A reply is a
 * one-byte tag followed by fields that each put a 64-bit count before their data. The encoders
 * append the fields and decode_mesh_reply takes them back in the same order, so any change of
 * layout must be made on both sides.
 */
#include "core/import/mesh_reply.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "core/base/error.h"

namespace solvane {

namespace {

constexpr char MESH_TAG = 'M';
constexpr char ERROR_TAG = 'E';

template <typename T>
void put(std::string& out, const T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    out.append(reinterpret_cast<const char*>(&value), sizeof(T));
}

template <typename T>
void put_all(std::string& out, const std::vector<T>& values) {
    put(out, static_cast<std::uint64_t>(values.size()));
    out.append(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T));
}

// Reads the reply front to back; any shortfall means the worker stopped mid-write.
class ReplyReader {
  public:
    ReplyReader(std::string_view bytes, const std::string& shown) : rest_(bytes), shown_(shown) {}

    template <typename T>
    T take() {
        T value;
        // Copied rather than cast, since a value may be misaligned: the first count starts at
        // offset 1, right after the tag.
        std::memcpy(&value, need(sizeof(T)), sizeof(T));
        return value;
    }

    template <typename T>
    std::vector<T> take_all() {
        const auto count = take<std::uint64_t>();
        // Dividing avoids the overflow that count * sizeof(T) could have, and rejects a bad count
        // before allocating. With 30 bytes left and 12-byte elements, 30 / 12 = 2, so a count of 3
        // fails.
        if (count > rest_.size() / sizeof(T)) fail();
        std::vector<T> values(count);
        std::memcpy(values.data(), need(count * sizeof(T)), count * sizeof(T));
        return values;
    }

    std::string take_text() {
        const auto length = take<std::uint64_t>();
        if (length > rest_.size()) fail();
        return {need(length), length};
    }

    void expect_end() const {
        if (!rest_.empty()) fail();
    }

    [[noreturn]] void fail() const {
        throw Error("Cannot read mesh file '" + shown_ +
                    "': the mesh reader's answer is incomplete");
    }

  private:
    // The returned pointer leads into the caller's reply, so it stays valid after rest_ moves past
    // those bytes.
    const char* need(std::size_t bytes) {
        if (bytes > rest_.size()) fail();
        const char* at = rest_.data();
        rest_.remove_prefix(bytes);
        return at;
    }

    std::string_view rest_;
    // A reference: the string must outlive the reader.
    const std::string& shown_;
};

}  // namespace

std::string encode_mesh_reply(const MeshData& mesh) {
    std::string out(1, MESH_TAG);
    put(out, static_cast<std::uint64_t>(mesh.name.size()));
    out += mesh.name;
    put_all(out, mesh.vertices);
    put_all(out, mesh.faces);
    put_all(out, mesh.normals);
    return out;
}

std::string encode_error_reply(std::string_view message) {
    std::string out(1, ERROR_TAG);
    put(out, static_cast<std::uint64_t>(message.size()));
    out += message;
    return out;
}

MeshData decode_mesh_reply(std::string_view reply, const std::string& shown) {
    ReplyReader reader(reply, shown);
    const char tag = reader.take<char>();
    if (tag == ERROR_TAG) {
        std::string message = reader.take_text();
        reader.expect_end();
        // The worker's text is thrown unchanged, without adding `shown`.
        throw Error(message);
    }
    if (tag != MESH_TAG) reader.fail();
    MeshData mesh;
    mesh.name = reader.take_text();
    mesh.vertices = reader.take_all<std::array<float, 3>>();
    mesh.faces = reader.take_all<std::array<std::int32_t, 3>>();
    mesh.normals = reader.take_all<std::array<float, 3>>();
    reader.expect_end();
    if (mesh.normals.size() != mesh.vertices.size()) reader.fail();
    // Signed and wider than a corner, so the comparison below is exact; 3 vertices allow corners 0
    // to 2.
    const auto vertex_count = static_cast<std::int64_t>(mesh.vertices.size());
    for (const auto& face : mesh.faces)
        for (const std::int32_t corner : face)
            if (corner < 0 || corner >= vertex_count) reader.fail();
    return mesh;
}

}  // namespace solvane
