#include "gl/render/node_pass.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/spatial/geometry_data.h"
#include "core/spatial/scene.h"
#include "core/spatial/visibility.h"
#include "gl/media/media_textures.h"
#include "gl/render/frame_context.h"
#include "gl/render/geometry.h"
#include "gl/render/gl_debug.h"
#include "gl/render/node_paint.h"
#include "gl/render/world_grid_drawing.h"

namespace solvane {

namespace {

constexpr double CULL_MARGIN = 1.2;
// Nodes per retained list: enough that calling the lists costs nothing beside drawing them, few
// enough that a view of part of the scene skips most of them.
constexpr std::size_t CHUNK_NODES = 512;
// Bounding-ball radii on screen, in framebuffer pixels: an interactive frame draws the glyphs
// below the first as points when they are solid there, and those below the second with their
// coarse shapes.
constexpr double POINT_RADIUS_PX = 0.5 * PointBatch::MAX_POINT_PIXELS;
constexpr double COARSE_RADIUS_PX = 12.0;
// Below this, a glyph too thin or hollow to be a point is left out: the full frame shows a speck
// of it at most.
constexpr double SPECK_RADIUS_PX = 1.5;
// A solid whose inner ball reaches this far on screen covers the centre of the pixel its centre
// falls in.
constexpr double HALF_PIXEL_DIAGONAL = 0.7072;

// How a glyph of an interactive frame is drawn: as a point of `point_pixels`, with its coarse or
// its full shape, or not at all.
struct Sketch {
    enum Kind { Point, Coarse, Full, Nothing } kind;
    int point_pixels = 0;
};

// The widest odd point about a glyph's centre whose every pixel lies within a pixel of one the
// glyph's inner ball covers: the point never shows the glyph where the full frame shows nothing.
int widest_safe_point(double inner_px) {
    const int half = static_cast<int>(1.0 + (inner_px - HALF_PIXEL_DIAGONAL) / std::numbers::sqrt2);
    return 2 * half + 1;
}

// From the glyph's bounding-ball radius on screen (its longest axis) and the inner ball its shape
// surely covers. Most glyphs of a large scene are specks: they are told apart first, before the
// matrix is looked at.
Sketch sketch_for(const Node& n, const Mat34& m, double radius_px) {
    if (radius_px >= COARSE_RADIUS_PX) return {Sketch::Full};
    const Sketch no_point{radius_px < SPECK_RADIUS_PX ? Sketch::Nothing : Sketch::Coarse};
    const double inner = shape_inner_radius(n.geometry);
    if (radius_px >= POINT_RADIUS_PX || radius_px * inner < HALF_PIXEL_DIAGONAL) return no_point;
    const auto axes = m.leftCols<3>().colwise().squaredNorm().eval();
    const double inner_px = radius_px * inner * std::sqrt(axes.minCoeff() / axes.maxCoeff());
    if (inner_px < HALF_PIXEL_DIAGONAL) return no_point;
    // About the glyph's own width, odd so that the point is centred on its pixel.
    const int width = 2 * static_cast<int>(radius_px) + 1;
    return {Sketch::Point, std::min(width, widest_safe_point(inner_px))};
}

// A list left open would swallow every later call of the context: it is closed however the
// compilation ends.
class ListCompilation {
  public:
    explicit ListCompilation(unsigned list) { glNewList(list, GL_COMPILE); }
    ~ListCompilation() { glEndList(); }
    ListCompilation(const ListCompilation&) = delete;
    ListCompilation& operator=(const ListCompilation&) = delete;
};

// The ball a node's glyph is culled by.
double cull_radius(const FrameContext& frame, std::size_t row) {
    const DrawArrays& data = frame.scene.draw_data();
    const Mat34& m = data.matrix[row];
    double radius = CULL_MARGIN * data.radius[row];
    // A flat grid's corners reach past the margin of its longest half-span: a square map seen
    // close up at a corner would vanish.
    const Node& n = *frame.scene.nodes()[row];
    if (n.type == NODE_TYPE_GRID && !grid_is_globe(n))
        radius = std::max(radius, m.col(0).norm() + m.col(1).norm());
    return radius;
}

bool culled(const FrameContext& frame, std::size_t row, const std::array<Plane, 6>* planes) {
    if (planes == nullptr) return false;
    const Mat34& m = frame.scene.draw_data().matrix[row];
    return sphere_outside(*planes, {m(0, 3), m(1, 3), m(2, 3)}, cull_radius(frame, row));
}

// The box around the culling balls of a run of nodes, as a ball.
class RunBounds {
  public:
    void add(const Point3& centre, double radius) {
        for (int axis = 0; axis < 3; ++axis) {
            low_[axis] = std::min(low_[axis], centre[axis] - radius);
            high_[axis] = std::max(high_[axis], centre[axis] + radius);
        }
    }
    [[nodiscard]] Point3 centre() const {
        return {(low_[0] + high_[0]) / 2, (low_[1] + high_[1]) / 2, (low_[2] + high_[2]) / 2};
    }
    [[nodiscard]] double radius() const {
        const double dx = high_[0] - low_[0], dy = high_[1] - low_[1], dz = high_[2] - low_[2];
        return std::sqrt(dx * dx + dy * dy + dz * dz) / 2;
    }

  private:
    Point3 low_{INFINITY, INFINITY, INFINITY};
    Point3 high_{-INFINITY, -INFINITY, -INFINITY};
};

// Calls fn(row, node) for every node of rows [first, last) a frame draws, in scene order:
// drawable, not skipped, within the draw limit, and not outside the planes when there are any.
// `counted` carries what the limit has counted from one range to the next.
template <class Fn>
void for_each_drawn(const FrameContext& frame, const std::array<Plane, 6>* planes,
                    std::span<const char> skip, std::size_t first, std::size_t last,
                    std::int64_t& counted, Fn&& fn) {
    const NodeList& list = frame.scene.nodes();
    last = std::min({last, list.size(), frame.scene.draw_data().size()});
    const std::optional<std::int64_t> limit = frame.draw_limit;
    for (std::size_t row = first; row < last; ++row) {
        const Node& n = *list[row];
        if (!is_drawn_glyph(n, frame.settings.show_hidden) || (row < skip.size() && skip[row] != 0))
            continue;
        // The limit decimates in scene order, whatever is on screen.
        if (limit && counted >= *limit) break;
        ++counted;
        if (!culled(frame, row, planes)) fn(row, n);
    }
}

template <class Fn>
void for_each_drawn(const FrameContext& frame, const std::array<Plane, 6>* planes,
                    std::span<const char> skip, Fn&& fn) {
    std::int64_t counted = 0;
    for_each_drawn(frame, planes, skip, 0, frame.scene.nodes().size(), counted,
                   std::forward<Fn>(fn));
}

// Scene rows drawn directly per unit of a sliced frame, or nodes per retained list.
std::size_t runs_of(std::size_t rows) {
    return (rows + CHUNK_NODES - 1) / CHUNK_NODES;
}

// A lines-only World Grid has no surface for its texture; every other node shows its own.
bool shows_texture(const Node& n) {
    return n.type != NODE_TYPE_GRID || world_grid_draws_texture(n);
}

}  // namespace

void NodePass::initialize() {
    chunks_.clear();
    compiled_key_.reset();
    previous_key_.reset();
    baked_videos_.clear();
}

void NodePass::release() {
    release_chunks();
    initialize();
}

void NodePass::release_chunks() {
    for (const Chunk& chunk : chunks_) glDeleteLists(chunk.list, 1);
    chunks_.clear();
}

std::size_t NodePass::replay(const std::array<Plane, 6>* planes, std::size_t first,
                             std::size_t last) const {
    std::size_t called = 0;
    for (std::size_t k = first; k < std::min(last, chunks_.size()); ++k)
        if (planes == nullptr || !sphere_outside(*planes, chunks_[k].centre, chunks_[k].radius)) {
            glCallList(chunks_[k].list);
            ++called;
        }
    return called;
}

void NodePass::draw(const FrameContext& frame) {
    if (frame.interactive && frame.culling) {
        const std::array<Plane, 6> planes =
            frustum_planes(frame.culling->projection, frame.culling->modelview);
        frame.stats.last_drawn = draw_interactive(frame, planes);
        ++frame.stats.interactive_frames;
        check_gl("node drawing");
        return;
    }
    // A frame drawn at once is one slice of all its runs.
    const std::size_t runs = begin_slices(frame);
    draw_slice(frame, 0, runs);
    end_slices(frame);
}

NodePass::FrameKey NodePass::key_of(const FrameContext& frame) {
    return {frame.scene.revision(), frame.assets_revision, frame.settings.show_hidden,
            frame.draw_limit,
            frame.dynamic ? std::optional(frame.dynamic->revision) : std::nullopt};
}

std::size_t NodePass::begin_slices(const FrameContext& frame) {
    const FrameKey key = key_of(frame);
    slicing_ = Slicing{};
    slicing_.key = key;
    if (compiled_key_ == key) {
        slicing_.drawing = Drawing::Replay;
        for (std::int64_t video : baked_videos_) (void)frame.media.resolve(video);
    } else if (previous_key_ == key) {
        slicing_.drawing = Drawing::Compile;
        begin_compile(frame);
    } else {
        // A changed scene draws everything directly, animated nodes included.
        slicing_.drawing = Drawing::Immediate;
        row_runs_key_.reset();
        row_runs_.assign(runs_of(frame.scene.nodes().size()), RowRun{});
    }
    // A scene seen only in interactive frames has not yet been drawn as it would be compiled.
    if (!frame.interactive) previous_key_ = key;
    switch (slicing_.drawing) {
        case Drawing::Replay:
            return chunks_.size();
        case Drawing::Compile:
            return runs_of(slicing_.rows.size());
        case Drawing::Immediate:
            break;
    }
    return runs_of(frame.scene.nodes().size());
}

void NodePass::draw_slice(const FrameContext& frame, std::size_t first, std::size_t last) {
    std::array<Plane, 6> planes{};
    if (frame.culling) planes = frustum_planes(frame.culling->projection, frame.culling->modelview);
    const std::array<Plane, 6>* culling = frame.culling ? &planes : nullptr;
    switch (slicing_.drawing) {
        case Drawing::Replay:
            slicing_.lists_called += replay(culling, first, last);
            break;
        case Drawing::Compile:
            for (std::size_t run = first; run < last; ++run)
                compile_run(frame, run * CHUNK_NODES, culling);
            break;
        case Drawing::Immediate: {
            const DrawArrays& data = frame.scene.draw_data();
            std::vector<RunBounds> bounds(last - first);
            // Culled here rather than by the walk, so that the runs' balls hold every glyph.
            for_each_drawn(frame, nullptr, {}, first * CHUNK_NODES, last * CHUNK_NODES,
                           slicing_.counted, [&](std::size_t row, const Node& n) {
                               const Mat34& m = data.matrix[row];
                               const Point3 centre{m(0, 3), m(1, 3), m(2, 3)};
                               const double radius = cull_radius(frame, row);
                               const std::size_t run = row / CHUNK_NODES;
                               bounds[run - first].add(centre, radius);
                               if (run < row_runs_.size()) row_runs_[run].any = true;
                               if (culling != nullptr && sphere_outside(*culling, centre, radius))
                                   return;
                               draw_node(frame, n, data.gl_matrix(row).data());
                               ++slicing_.drawn;
                           });
            for (std::size_t run = first; run < std::min(last, row_runs_.size()); ++run) {
                row_runs_[run].centre = bounds[run - first].centre();
                row_runs_[run].radius = bounds[run - first].radius();
            }
            break;
        }
    }
    check_gl("node drawing");
}

void NodePass::end_slices(const FrameContext& frame) {
    std::array<Plane, 6> planes{};
    if (frame.culling) planes = frustum_planes(frame.culling->projection, frame.culling->modelview);
    const std::array<Plane, 6>* culling = frame.culling ? &planes : nullptr;
    switch (slicing_.drawing) {
        case Drawing::Replay:
            frame.stats.last_lists_called = slicing_.lists_called;
            ++frame.stats.replayed_frames;
            draw_dynamic(frame, culling);
            break;
        case Drawing::Compile:
            frame.stats.last_drawn = slicing_.rows.size();
            frame.stats.last_lists_called = slicing_.lists_called;
            compiled_key_ = slicing_.key;
            ++frame.stats.compiled_frames;
            draw_dynamic(frame, culling);
            break;
        case Drawing::Immediate:
            frame.stats.last_drawn = slicing_.drawn;
            ++frame.stats.immediate_frames;
            row_runs_key_ = slicing_.key;
            break;
    }
    slicing_.rows = {};
    check_gl("node drawing");
}

void NodePass::begin_compile(const FrameContext& frame) {
    // Torus lists cannot be compiled inside the scene lists: make them all ready first.
    for (const NodePtr& n : frame.scene.nodes())
        if (n->geometry == GEO_TORUS || n->geometry == GEO_TORUS_WIRE)
            frame.shapes.ensure_torus_list(
                n->geometry, n->geometry == GEO_TORUS && frame.media.has(n->texture_id), n->ratio);
    compiled_key_.reset();
    baked_videos_.clear();
    release_chunks();
    const std::span<const char> skip =
        frame.dynamic ? frame.dynamic->flags : std::span<const char>();
    for_each_drawn(frame, nullptr, skip,
                   [&](std::size_t row, const Node&) { slicing_.rows.push_back(row); });
}

void NodePass::compile_run(const FrameContext& frame, std::size_t first,
                           const std::array<Plane, 6>* planes) {
    const std::vector<std::size_t>& rows = slicing_.rows;
    const std::size_t last = std::min(rows.size(), first + CHUNK_NODES);
    if (first >= last) return;
    const DrawArrays& data = frame.scene.draw_data();
    const NodeList& list = frame.scene.nodes();
    Chunk chunk{glGenLists(1)};
    RunBounds bounds;
    {
        const ListCompilation compiling(chunk.list);
        for (std::size_t k = first; k < last; ++k) {
            const std::size_t row = rows[k];
            const Node& n = *list[row];
            draw_node(frame, n, data.gl_matrix(row).data());
            if (frame.media.is_video(n.texture_id) && shows_texture(n))
                baked_videos_.insert(n.texture_id);
            const Mat34& m = data.matrix[row];
            bounds.add({m(0, 3), m(1, 3), m(2, 3)}, cull_radius(frame, row));
        }
    }
    chunk.centre = bounds.centre();
    chunk.radius = bounds.radius();
    chunks_.push_back(chunk);
    slicing_.lists_called += replay(planes, chunks_.size() - 1, chunks_.size());
}

void NodePass::draw_dynamic(const FrameContext& frame, const std::array<Plane, 6>* planes) {
    frame.stats.last_dynamic_drawn = 0;
    if (!frame.dynamic) return;
    const NodeList& list = frame.scene.nodes();
    const DrawArrays& data = frame.scene.draw_data();
    for (std::size_t row : frame.dynamic->rows) {
        if (row >= list.size() || row >= data.size()) continue;
        const Node& n = *list[row];
        if (!is_drawn_glyph(n, frame.settings.show_hidden) || culled(frame, row, planes)) continue;
        draw_node(frame, n, data.gl_matrix(row).data());
        ++frame.stats.last_dynamic_drawn;
    }
}

std::size_t NodePass::draw_interactive(const FrameContext& frame,
                                       const std::array<Plane, 6>& planes) {
    const DrawArrays& data = frame.scene.draw_data();
    const RowMatrix4& view = frame.culling->modelview;
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    // A ball of radius r at depth d spans r * pixels_per_unit / d pixels.
    const double pixels_per_unit = frame.culling->projection[5] * viewport[3] / 2.0;
    points_.clear();
    std::size_t drawn = 0;
    std::size_t coarse = 0;
    const auto sketch_node = [&](std::size_t row, const Node& n) {
        const Mat34& m = data.matrix[row];
        const std::array<double, 3> centre{m(0, 3), m(1, 3), m(2, 3)};
        const double depth =
            -(view[8] * centre[0] + view[9] * centre[1] + view[10] * centre[2] + view[11]);
        const double radius = data.radius[row];
        const double radius_px = radius * pixels_per_unit / depth;
        const bool plain = n.type != NODE_TYPE_GRID && n.geometry != GEO_POINT &&
                           n.geometry != GEO_MESH &&
                           (n.texture_id <= 0 || !frame.media.has(n.texture_id));
        const Sketch sketch =
            plain && depth > radius ? sketch_for(n, m, radius_px) : Sketch{Sketch::Full};
        switch (sketch.kind) {
            case Sketch::Point:
                points_.add(n, centre, sketch.point_pixels);
                break;
            case Sketch::Coarse:
                draw_node(frame, n, data.gl_matrix(row).data(), ShapeDetail::Coarse);
                ++coarse;
                break;
            case Sketch::Full:
                draw_node(frame, n, data.gl_matrix(row).data());
                break;
            case Sketch::Nothing:
                return;
        }
        ++drawn;
    };
    frame.stats.last_runs_skipped = 0;
    if (row_runs_key_ == key_of(frame) && !frame.dynamic && !frame.draw_limit) {
        // The runs of the scene as its last direct frame found them: most of a large scene is
        // out of view when it is seen close.
        for (std::size_t run = 0; run < row_runs_.size(); ++run) {
            const RowRun& r = row_runs_[run];
            if (!r.any || sphere_outside(planes, r.centre, r.radius)) {
                ++frame.stats.last_runs_skipped;
                continue;
            }
            std::int64_t counted = 0;
            for_each_drawn(frame, &planes, {}, run * CHUNK_NODES, (run + 1) * CHUNK_NODES, counted,
                           sketch_node);
        }
    } else {
        for_each_drawn(frame, &planes, {}, sketch_node);
    }
    // The world direction towards the eye is the view's third row.
    points_.draw({view[8], view[9], view[10]});
    frame.stats.last_point_nodes = points_.size();
    frame.stats.last_coarse_nodes = coarse;
    return drawn;
}

void NodePass::draw_node(const FrameContext& frame, const Node& n, const float* gl_matrix,
                         ShapeDetail detail) {
    if (n.type == NODE_TYPE_GRID) {
        // Resolving marks a video as shown, which keeps it playing: only a surface shows one.
        draw_world_grid(n, gl_matrix, shows_texture(n) ? frame.media.resolve(n.texture_id) : 0);
        return;
    }
    glPushMatrix();
    glMultMatrixf(gl_matrix);
    set_node_colour(n);
    if (detail == ShapeDetail::Full || !frame.shapes.draw_coarse(n.geometry, n.ratio))
        frame.shapes.draw(n.geometry, 1.0, 1.0, 1.0, n.ratio, frame.media.resolve(n.texture_id),
                          n.mesh_id);
    glPopMatrix();
}

}  // namespace solvane
