/*
 * Draws the scene's node glyphs in one of three ways: directly, while compiling them into display
 * lists, or by replaying those lists. begin_slices picks the way by comparing the frame's key with
 * the compiled one and the previous one, draw_slice draws a range of runs, and end_slices records
 * the outcome; they go in that order, as they share slicing_. Interactive frames with culling take
 * another path, which shows small glyphs as points or coarse shapes, working from a kept table of
 * sketches. Glyphs that keep a shape go through draw_node on both paths.
 */
#include "gl/render/node_pass.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "core/spatial/geometry_data.h"
#include "core/spatial/scene.h"
#include "core/spatial/visibility.h"
#include "gl/media/media_textures.h"
#include "gl/render/frame_context.h"
#include "gl/render/geometry.h"
#include "gl/render/gl_debug.h"
#include "gl/render/interactive_sketch.h"
#include "gl/render/node_paint.h"
#include "gl/render/world_grid_drawing.h"

namespace solvane {

namespace {

// Factor on a node's bounding radius before the frustum test: a radius of 2 is tested as 2.4, so a
// glyph is dropped only once it is clearly outside.
constexpr double CULL_MARGIN = 1.2;
// A list left open would swallow every later call of the context: it is closed however the
// compilation ends.
class ListCompilation {
  public:
    // GL_COMPILE records the calls without drawing them, so a list has to be called afterwards to
    // appear in the same frame.
    explicit ListCompilation(unsigned list) { glNewList(list, GL_COMPILE); }
    ~ListCompilation() { glEndList(); }
    // A copy would end the list a second time when it is destroyed.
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
    // With half-spans of 10 and 10 a corner lies 14.1 from the centre, beyond the 12 the margin
    // gives. The sum of the two column lengths, 20 here, is never less than the distance to a
    // corner.
    if (n.type == NODE_TYPE_GRID && !grid_is_globe(n))
        radius = std::max(radius, m.col(0).norm() + m.col(1).norm());
    return radius;
}

// Null planes mean that culling is off, and nothing is culled.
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
    // Half the box's diagonal, so the ball holds the box and with it the balls added. Two unit
    // balls at x = 0 and x = 10 make a box of 12 by 2 by 2 and a radius of about 6.2.
    [[nodiscard]] double radius() const {
        const double dx = high_[0] - low_[0], dy = high_[1] - low_[1], dz = high_[2] - low_[2];
        return std::sqrt(dx * dx + dy * dy + dz * dz) / 2;
    }

  private:
    // Inverted infinities let the first ball set both corners. If none is added, the centre is not
    // a number, so users of a run's ball must first know that the run holds something.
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
    // Cut to the shorter of the node list and the draw arrays, since both are indexed by the same
    // row.
    last = std::min({last, list.size(), frame.scene.draw_data().size()});
    const std::optional<std::int64_t> limit = frame.draw_limit;
    for (std::size_t row = first; row < last; ++row) {
        const Node& n = *list[row];
        // A row beyond the end of `skip` counts as not skipped, so an empty span skips nothing.
        if (!is_drawn_glyph(n, frame.settings.show_hidden) || (row < skip.size() && skip[row] != 0))
            continue;
        // The limit decimates in scene order, whatever is on screen.
        if (limit && counted >= *limit) break;
        // Counted before culling, so a limit of 100 means the same first 100 drawable nodes
        // wherever the camera points. Skipped nodes do not count.
        ++counted;
        if (!culled(frame, row, planes)) fn(row, n);
    }
}

template <class Fn>
void for_each_drawn(const FrameContext& frame, const std::array<Plane, 6>* planes,
                    std::span<const char> skip, Fn&& fn) {
    // A walk over the whole scene in one go starts its own count, with no earlier range to carry
    // on from.
    std::int64_t counted = 0;
    for_each_drawn(frame, planes, skip, 0, frame.scene.nodes().size(), counted,
                   std::forward<Fn>(fn));
}

// Scene rows drawn directly per unit of a sliced frame, or nodes per retained list.
std::size_t runs_of(std::size_t rows) {
    // Rounded up, so a last partial run counts as one: CHUNK_NODES + 1 rows make two runs, and no
    // rows make none.
    return (rows + NodePass::CHUNK_NODES - 1) / NodePass::CHUNK_NODES;
}

// A lines-only World Grid has no surface for its texture; every other node shows its own.
bool shows_texture(const Node& n) {
    return n.type != NODE_TYPE_GRID || world_grid_draws_texture(n);
}

}  // namespace

// Forgets the lists without deleting them. release deletes them first, which needs their context
// to be current.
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

// `last` may exceed the number of lists. Returns how many lists were really called, the culled
// ones left out.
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
    // The sketches need the projection and modelview that come with culling; an interactive frame
    // without them is drawn like any other.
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

// What the compiled lists depend on. The camera is not part of it, so moving the view alone keeps
// the lists valid. The dynamic revision is optional, so a frame without animated nodes differs
// from one at revision 0.
NodePass::FrameKey NodePass::key_of(const FrameContext& frame) {
    return {frame.scene.revision(), frame.assets_revision, frame.settings.show_hidden,
            frame.draw_limit,
            frame.dynamic ? std::optional(frame.dynamic->revision) : std::nullopt};
}

// A new scene is drawn directly in its first full frame, compiled in the second and replayed from
// the third on, so one that changes every frame never pays for compiling. The old lists are kept
// until the next compile, so going back to the compiled scene replays at once. The number returned
// counts lists, runs of collected rows or runs of scene rows, depending on the way chosen, and
// draw_slice takes its range in the same unit.
std::size_t NodePass::begin_slices(const FrameContext& frame) {
    const FrameKey key = key_of(frame);
    // Starts from fresh counters and no rows, whatever an earlier sliced frame left behind.
    slicing_ = Slicing{};
    slicing_.key = key;
    if (compiled_key_ == key) {
        slicing_.drawing = Drawing::Replay;
        // A replayed list makes no resolve calls of its own, and a video that is not resolved no
        // longer counts as shown.
        for (std::int64_t video : baked_videos_) (void)frame.media.resolve(video);
    } else if (previous_key_ == key) {
        slicing_.drawing = Drawing::Compile;
        begin_compile(frame);
    } else {
        // A changed scene draws everything directly, animated nodes included.
        slicing_.drawing = Drawing::Immediate;
        // The runs' balls are about to be rebuilt. Their key stays empty until end_slices, so an
        // interactive frame in between does not use half-filled ones.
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

// Slices must follow one another without gaps or overlaps: the draw limit's count carries over
// from one to the next, and compiling appends its lists in the order of the calls.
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
            // One entry for each run of this slice, hence the index run - first below.
            std::vector<RunBounds> bounds(last - first);
            // Culled here rather than by the walk, so that the runs' balls hold every glyph.
            for_each_drawn(frame, nullptr, {}, first * CHUNK_NODES, last * CHUNK_NODES,
                           slicing_.counted, [&](std::size_t row, const Node& n) {
                               const Mat34& m = data.matrix[row];
                               const Point3 centre{m(0, 3), m(1, 3), m(2, 3)};
                               const double radius = cull_radius(frame, row);
                               const std::size_t run = row / CHUNK_NODES;
                               bounds[run - first].add(centre, radius);
                               // Set before the culling test, as the ball was grown before it: a
                               // run out of view now may be in view for a later interactive frame,
                               // which skips runs without this flag.
                               if (run < row_runs_.size()) row_runs_[run].any = true;
                               if (culling != nullptr && sphere_outside(*culling, centre, radius))
                                   return;
                               draw_node(frame, n, data.gl_matrix(row).data());
                               ++slicing_.drawn;
                           });
            // A run without glyphs gets a meaningless ball here; its `any` is still false and is
            // tested first.
            for (std::size_t run = first; run < std::min(last, row_runs_.size()); ++run) {
                row_runs_[run].centre = bounds[run - first].centre();
                row_runs_[run].radius = bounds[run - first].radius();
            }
            break;
        }
    }
    check_gl("node drawing");
}

// Call once after the last slice: only here do the compiled lists or the runs' balls get the key
// that lets later frames use them.
void NodePass::end_slices(const FrameContext& frame) {
    std::array<Plane, 6> planes{};
    if (frame.culling) planes = frustum_planes(frame.culling->projection, frame.culling->modelview);
    const std::array<Plane, 6>* culling = frame.culling ? &planes : nullptr;
    switch (slicing_.drawing) {
        case Drawing::Replay:
            frame.stats.last_lists_called = slicing_.lists_called;
            ++frame.stats.replayed_frames;
            // Animated nodes were left out of the lists, so they are drawn on top of the replay.
            // The direct way has already drawn them in scene order.
            draw_dynamic(frame, culling);
            break;
        case Drawing::Compile:
            frame.stats.last_drawn = slicing_.rows.size();
            frame.stats.last_lists_called = slicing_.lists_called;
            // Set only after the last run is compiled. A compile broken off earlier leaves the key
            // empty, and the next full frame of that scene starts it again.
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
    // Releases the collected rows, which only the compile needed.
    slicing_.rows = {};
    check_gl("node drawing");
}

void NodePass::begin_compile(const FrameContext& frame) {
    // Torus lists cannot be compiled inside the scene lists: make them all ready first.
    for (const NodePtr& n : frame.scene.nodes())
        if (n->geometry == GEO_TORUS || n->geometry == GEO_TORUS_WIRE)
            frame.shapes.ensure_torus_list(
                n->geometry, n->geometry == GEO_TORUS && frame.media.has(n->texture_id), n->ratio);
    // The key goes before the lists do, so that nothing can match it and replay lists that are
    // deleted or only partly rebuilt.
    compiled_key_.reset();
    baked_videos_.clear();
    release_chunks();
    // Animated nodes are flagged here and kept out of the lists, since they move while the lists
    // stay as they are.
    const std::span<const char> skip =
        frame.dynamic ? frame.dynamic->flags : std::span<const char>();
    // Walked without planes: the lists outlive this camera, so they must also hold what is out of
    // view now.
    for_each_drawn(frame, nullptr, skip,
                   [&](std::size_t row, const Node&) { slicing_.rows.push_back(row); });
}

// Records up to CHUNK_NODES of the collected rows into one list, then calls that list, so the
// compiling frame shows the scene too.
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
        // The inner scope closes the list before replay below; a call made while it was open would
        // be recorded into it instead of drawn.
        const ListCompilation compiling(chunk.list);
        for (std::size_t k = first; k < last; ++k) {
            const std::size_t row = rows[k];
            const Node& n = *list[row];
            draw_node(frame, n, data.gl_matrix(row).data());
            // Remembered so that replayed frames can go on resolving the videos the lists show.
            if (frame.media.is_video(n.texture_id) && shows_texture(n))
                baked_videos_.insert(n.texture_id);
            const Mat34& m = data.matrix[row];
            bounds.add({m(0, 3), m(1, 3), m(2, 3)}, cull_radius(frame, row));
        }
    }
    chunk.centre = bounds.centre();
    chunk.radius = bounds.radius();
    chunks_.push_back(chunk);
    // Replays just the list appended above, and only if its ball is in view.
    slicing_.lists_called += replay(planes, chunks_.size() - 1, chunks_.size());
}

void NodePass::draw_dynamic(const FrameContext& frame, const std::array<Plane, 6>* planes) {
    frame.stats.last_dynamic_drawn = 0;
    if (!frame.dynamic) return;
    const NodeList& list = frame.scene.nodes();
    const DrawArrays& data = frame.scene.draw_data();
    for (std::size_t row : frame.dynamic->rows) {
        // A row beyond the current node list or draw arrays is passed over.
        if (row >= list.size() || row >= data.size()) continue;
        const Node& n = *list[row];
        if (!is_drawn_glyph(n, frame.settings.show_hidden) || culled(frame, row, planes)) continue;
        draw_node(frame, n, data.gl_matrix(row).data());
        ++frame.stats.last_dynamic_drawn;
    }
}

SketchEntry NodePass::sketch_entry(const FrameContext& frame, std::size_t row, const Node& n) {
    const DrawArrays& data = frame.scene.draw_data();
    const Mat34& m = data.matrix[row];
    // Asks whether the media has the texture rather than resolving it, because resolving would
    // mark a video as shown.
    const bool textured = n.texture_id > 0 && frame.media.has(n.texture_id);
    return {.centre = {m(0, 3), m(1, 3), m(2, 3)},
            .radius = static_cast<float>(data.radius[row]),
            .cull_radius = static_cast<float>(cull_radius(frame, row)),
            .row = static_cast<std::uint32_t>(row),
            .inner_scale = sketch_inner_scale(n, m, textured)};
}

// Sketches each glyph from its entry: points and coarse shapes are collected, full shapes drawn on
// the spot. The first frame of a scene walks the nodes and fills the table as it draws; later ones
// read the table and touch only the nodes they draw.
std::size_t NodePass::draw_interactive(const FrameContext& frame,
                                       const std::array<Plane, 6>& planes) {
    const DrawArrays& data = frame.scene.draw_data();
    const NodeList& list = frame.scene.nodes();
    const RowMatrix4& view = frame.culling->modelview;
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    // A ball of radius r at depth d spans r * pixels_per_unit / d pixels.
    const double pixels_per_unit = frame.culling->projection[5] * viewport[3] / 2.0;
    points_.clear();
    coarse_.clear();
    std::size_t drawn = 0;
    // Only the glyphs drawn at all read their nodes.
    const auto sketch_entry_in_view = [&](const SketchEntry& entry) {
        if (sphere_outside(planes, entry.centre, entry.cull_radius)) return;
        const auto& c = entry.centre;
        // The view's third row gives the eye-space z, which is negative in front of the eye; the
        // sign is turned so that depth grows away from it.
        const double depth = -(view[8] * c[0] + view[9] * c[1] + view[10] * c[2] + view[11]);
        // With projection[5] = 2 and a viewport 1000 pixels high, pixels_per_unit is 1000, and a
        // radius of 0.5 at depth 100 spans 5 pixels. At or behind the eye the figure means
        // nothing, but sketch_of then answers Full without using it.
        const double radius_px = entry.radius * pixels_per_unit / depth;
        const Sketch sketch = sketch_of(entry, depth, radius_px);
        if (sketch.kind == Sketch::Nothing) return;
        const Node& n = *list[entry.row];
        switch (sketch.kind) {
            case Sketch::Point:
                points_.add(n, c, sketch.point_pixels);
                break;
            case Sketch::Coarse:
                // Drawn once the frame knows how many there are.
                coarse_.push_back({radius_px, entry});
                return;
            case Sketch::Full:
                draw_node(frame, n, data.gl_matrix(entry.row).data());
                break;
            case Sketch::Nothing:
                return;
        }
        ++drawn;
    };
    const FrameKey key = key_of(frame);
    frame.stats.last_runs_skipped = 0;
    // Animated nodes move without the scene's revision moving: they are sketched afresh.
    const bool keeps_sketches = !frame.dynamic;
    if (!keeps_sketches || sketches_key_ != key) {
        // Reset first, so that a table left half built is not taken for a finished one.
        sketches_key_.reset();
        sketches_.clear();
        std::int64_t counted = 0;
        // Walked without planes, because the table must also serve later cameras; each entry is
        // culled as it is sketched.
        for_each_drawn(frame, nullptr, {}, 0, list.size(), counted,
                       [&](std::size_t row, const Node& n) {
                           const SketchEntry entry = sketch_entry(frame, row, n);
                           if (keeps_sketches) sketches_.add(entry);
                           sketch_entry_in_view(entry);
                       });
        if (keeps_sketches) {
            // Closes the runs after the last glyph too, so that the table has as many runs as the
            // scene and can be compared with row_runs_.
            sketches_.finish(list.size());
            sketches_key_ = key;
        }
    } else {
        // The runs of the scene as its last direct frame found them: most of a large scene is
        // out of view when it is seen close.
        const bool runs_known = row_runs_key_ == key && row_runs_.size() == sketches_.runs();
        // When the runs' balls are not known for this key, every run is read and its entries are
        // culled one by one.
        for (std::size_t run = 0; run < sketches_.runs(); ++run) {
            if (runs_known && (!row_runs_[run].any || sphere_outside(planes, row_runs_[run].centre,
                                                                     row_runs_[run].radius))) {
                ++frame.stats.last_runs_skipped;
                continue;
            }
            for (const SketchEntry& entry : sketches_.run(run)) sketch_entry_in_view(entry);
        }
    }
    // Must come before the points are drawn, since coarse glyphs over the budget are added to them
    // here.
    drawn += draw_coarse(frame);
    // The world direction towards the eye is the view's third row.
    points_.draw({view[8], view[9], view[10]});
    frame.stats.last_point_nodes = points_.size();
    return drawn;
}

// Keeps the shapes of the largest coarse glyphs, up to the budget, and turns the rest into points
// where they are solid enough. Of 5000 collected, 2000 keep a shape and 3000 go through
// sketch_over_budget. Returns how many of both were drawn.
std::size_t NodePass::draw_coarse(const FrameContext& frame) {
    const auto larger = [](const CoarseGlyph& a, const CoarseGlyph& b) {
        return a.radius_px > b.radius_px;
    };
    const auto kept = coarse_.begin() + static_cast<std::ptrdiff_t>(
                                            std::min(coarse_.size(), INTERACTIVE_COARSE_BUDGET));
    // Only moves the largest to the front, which is cheaper than a full sort. Within the budget
    // `kept` is the end, and nothing is left over.
    std::nth_element(coarse_.begin(), kept, coarse_.end(), larger);
    const NodeList& list = frame.scene.nodes();
    const DrawArrays& data = frame.scene.draw_data();
    std::size_t drawn = 0;
    for (auto it = kept; it != coarse_.end(); ++it) {
        const Sketch sketch = sketch_over_budget(it->entry, it->radius_px);
        if (sketch.kind != Sketch::Point) continue;
        points_.add(*list[it->entry.row], it->entry.centre, sketch.point_pixels);
        ++drawn;
    }
    // In scene order, as a full frame draws them.
    std::sort(coarse_.begin(), kept,
              [](const CoarseGlyph& a, const CoarseGlyph& b) { return a.entry.row < b.entry.row; });
    for (auto it = coarse_.begin(); it != kept; ++it) {
        const std::size_t row = it->entry.row;
        draw_node(frame, *list[row], data.gl_matrix(row).data(), ShapeDetail::Coarse);
    }
    const auto coarse = static_cast<std::size_t>(kept - coarse_.begin());
    frame.stats.last_coarse_nodes = coarse;
    return drawn + coarse;
}

// Makes the same calls whether drawing directly or recording a list. In a list the texture that
// resolve returned is fixed at the time of recording.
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
    // draw_coarse returns false when it did not draw the shape, and the full shape is then drawn
    // in its place.
    if (detail == ShapeDetail::Full || !frame.shapes.draw_coarse(n.geometry, n.ratio))
        frame.shapes.draw(n.geometry, 1.0, 1.0, 1.0, n.ratio, frame.media.resolve(n.texture_id),
                          n.mesh_id);
    glPopMatrix();
}

}  // namespace solvane
