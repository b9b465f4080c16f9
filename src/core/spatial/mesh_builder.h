#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "core/spatial/shape_mesh.h"

namespace solvane {

// One vertex as immediate-mode GL receives it: single precision, like the values a display
// list keeps.
struct MeshVertex {
    std::array<float, 3> position{};
    std::array<float, 3> normal{};
    std::array<float, 2> uv{};
    friend auto operator<=>(const MeshVertex&, const MeshVertex&) = default;
};

// Turns the primitives of immediate-mode GL (fans, strips, quads, loops) into the triangles and
// line segments GL draws for them, in the same order, sharing every vertex whose attributes are
// all equal. Triangles of zero area are left out: they never cover a pixel.
class MeshBuilder {
  public:
    MeshBuilder(ShapeMesh& mesh, bool textured) : mesh_(mesh), textured_(textured) {}

    [[nodiscard]] std::uint32_t add(const MeshVertex& v);

    void triangles(std::span<const std::uint32_t> v);
    void triangle_fan(std::span<const std::uint32_t> v);
    void quads(std::span<const std::uint32_t> v);
    void quad_strip(std::span<const std::uint32_t> v);
    void lines(std::span<const std::uint32_t> v);
    void line_strip(std::span<const std::uint32_t> v);
    void line_loop(std::span<const std::uint32_t> v);

  private:
    void triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c);
    void line(std::uint32_t a, std::uint32_t b);
    [[nodiscard]] std::array<float, 3> position(std::uint32_t i) const;

    ShapeMesh& mesh_;
    bool textured_;
    std::map<MeshVertex, std::uint32_t> index_of_;
};

}  // namespace solvane
