#pragma once

#include <array>
#include <cstdint>
#include <unordered_map>

#include "core/records/node.h"

namespace solvane {

struct MeshData;

// Full shapes for settled frames; coarse ones for the small glyphs of interactive frames.
enum class ShapeDetail { Full, Coarse };

// The shape library: every glyph shape compiled once at unit size into a display list of the
// owning view's GL context. All calls need that context current.
// The pixel size of a point glyph of this ratio.
[[nodiscard]] double point_glyph_size(double ratio);

class GeoRenderer {
  public:
    GeoRenderer() = default;
    GeoRenderer(const GeoRenderer&) = delete;
    GeoRenderer& operator=(const GeoRenderer&) = delete;

    // Compiles the plain and textured lists; does nothing once done.
    void setup();
    [[nodiscard]] bool is_ready() const { return ready_; }

    // Deletes every list; the renderer is inert until `setup` runs again. For context teardown.
    void release();

    // Compiles the list drawn for a mesh id, replacing (and freeing) the one it had.
    void register_mesh(std::int64_t mesh_id, const MeshData& mesh);
    [[nodiscard]] bool has_mesh(std::int64_t mesh_id) const { return meshes_.contains(mesh_id); }

    // The torus list for a ratio, compiled on first use. Never call it while another list is
    // being compiled: display-list compilation cannot nest.
    unsigned ensure_torus_list(std::int64_t geo_id, bool textured, double ratio,
                               ShapeDetail detail = ShapeDetail::Full);
    [[nodiscard]] std::size_t torus_list_count() const { return tori_.size(); }

    // Draws a shape at the current modelview matrix in the current colour.
    void draw(std::int64_t geo_id, double rx, double ry, double rz,
              double ratio = TORUS_DEFAULT_RATIO, unsigned gl_tex_name = 0,
              std::int64_t mesh_id = 0);
    // Draws the coarse variant of an untextured shape at unit size, when the shape has one;
    // false (nothing drawn) when it has none. Compiles tori on first use, so never call it
    // while a list is being compiled.
    [[nodiscard]] bool draw_coarse(std::int64_t geo_id, double ratio);

  private:
    void call_scaled(unsigned list, double rx, double ry, double rz);

    bool ready_ = false;
    std::array<unsigned, GEO_COUNT> plain_{};
    std::array<unsigned, GEO_COUNT> textured_{};
    std::array<unsigned, GEO_COUNT> coarse_{};
    std::unordered_map<std::uint64_t, unsigned> tori_;
    std::unordered_map<std::int64_t, unsigned> meshes_;
};

}  // namespace solvane
