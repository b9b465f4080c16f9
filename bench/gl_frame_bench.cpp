// Frame costs of the 3D view on the shared synthetic scenes, against the bare cost of the same
// OpenGL calls. Needs a display (scripts/bench runs under Xvfb when there is none).

#include <GL/gl.h>
#include <GL/glu.h>
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include "bench_data.h"
#include "bench_view.h"
#include "core/camera/orbit_camera.h"
#include "core/spatial/rate_animation.h"
#include "core/spatial/scene.h"
#include "gl/render/geometry.h"

namespace solvane::bench {
namespace {

// How much more than the first a later frame of a still view may cost.
constexpr double FRAME_N_LIMIT = 1.1;

// What a frame draws, issued as bare calls in the view's own context: per node a matrix, a
// colour and the shape's list.
class Floor {
  public:
    explicit Floor(BenchViewport& view) : view_(view) {
        view_.makeCurrent();
        shapes_.setup();
        const NodeList& nodes = view_.scene().nodes();
        const DrawArrays& data = view_.scene().draw_data();
        for (std::size_t row = 0; row < nodes.size(); ++row) {
            const Node& n = *nodes[row];
            if (is_non_visual_type(n.type) || n.type == NODE_TYPE_LINK ||
                n.type == NODE_TYPE_GRID || n.hide != 0)
                continue;
            rows_.push_back({&n, data.gl_matrix(row)});
        }
    }
    ~Floor() {
        view_.makeCurrent();
        if (list_ != 0) glDeleteLists(list_, 1);
        shapes_.release();
        view_.doneCurrent();
    }
    Floor(const Floor&) = delete;
    Floor& operator=(const Floor&) = delete;

    void immediate() {
        begin();
        issue();
        end();
    }
    // The first call compiles the list and draws it, while later calls only draw. Matrices and
    // colours are fixed at compile time, so later node changes would not show. The camera is set
    // outside the list and may move freely.
    void replay() {
        if (list_ == 0) {
            view_.makeCurrent();
            // OpenGL does not allow one list to be compiled inside another, so the torus lists,
            // which depend on each node's ratio, have to be ready before glNewList.
            for (const auto& [n, d] : rows_)
                if (n->geometry == GEO_TORUS || n->geometry == GEO_TORUS_WIRE)
                    shapes_.ensure_torus_list(n->geometry, false, n->ratio);
            list_ = glGenLists(1);
            // GL_COMPILE records without drawing, so the first replay also draws the scene just
            // once, through glCallList.
            glNewList(list_, GL_COMPILE);
            issue();
            glEndList();
        }
        begin();
        glCallList(list_);
        end();
    }
    [[nodiscard]] std::size_t size() const { return rows_.size(); }

  private:
    void begin() {
        view_.makeCurrent();
        glViewport(0, 0, VIEW_WIDTH, VIEW_HEIGHT);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(CAMERA_FOV_Y, double(VIEW_WIDTH) / VIEW_HEIGHT, CAMERA_NEAR, CAMERA_FAR);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        const CameraRig& rig = view_.view_camera().live();
        const Point3 eye = eye_position(rig);
        gluLookAt(eye[0], eye[1], eye[2], rig.target[0], rig.target[1], rig.target[2], 0, 0, 1);
    }
    void issue() {
        for (const auto& [n, d] : rows_) {
            glPushMatrix();
            glMultMatrixf(d.data());
            glColor4f(n->color_r / 255.0f, n->color_g / 255.0f, n->color_b / 255.0f,
                      n->color_a / 255.0f);
            shapes_.draw(n->geometry, 1.0, 1.0, 1.0, n->ratio, 0, n->mesh_id);
            glPopMatrix();
        }
    }
    void end() {
        glFinish();
        view_.doneCurrent();
    }

    BenchViewport& view_;
    GeoRenderer shapes_;
    std::vector<std::pair<const Node*, GlMatrix>> rows_;
    // Zero means not compiled yet, as glGenLists returns it only on failure.
    unsigned list_ = 0;
};

void BM_gl_floor_100k(benchmark::State& state) {
    BenchViewport view;
    view.load(100000);
    view.frame();
    Floor floor(view);
    for (auto _ : state) floor.immediate();
    state.counters["nodes"] = static_cast<double>(floor.size());
}
// Wall-clock time includes waiting in glFinish, which CPU time may leave out.
BENCHMARK(BM_gl_floor_100k)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_gl_floor_replay_100k(benchmark::State& state) {
    BenchViewport view;
    view.load(100000);
    view.frame();
    Floor floor(view);
    // Compiles the list before timing, so that the loop measures replays alone.
    floor.replay();
    for (auto _ : state) floor.replay();
}
BENCHMARK(BM_gl_floor_replay_100k)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_frame_immediate_100k(benchmark::State& state) {
    BenchViewport view;
    view.load(100000);
    for (auto _ : state) {
        state.PauseTiming();
        view.touch();  // every frame follows a change
        state.ResumeTiming();
        view.frame();
    }
    state.counters["drawn"] = static_cast<double>(view.frame_stats().last_drawn);
}
BENCHMARK(BM_frame_immediate_100k)->Unit(benchmark::kMillisecond)->UseRealTime();

// Frames of one still view: the first draws the nodes directly, the second compiles the retained
// list, every later one replays it. Each iteration is one replayed frame, timed on its own, after
// the view has already replayed for `settle` frames.
void replay_frames(benchmark::State& state, bool spheres) {
    BenchViewport view;
    if (spheres)
        view.load_spheres(100000);
    else
        view.load(100000);
    auto timed_frame = [&] {
        const auto start = std::chrono::steady_clock::now();
        view.frame();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    const double first = timed_frame();
    const double compiled = timed_frame();
    double total = 0.0, slowest = 0.0;
    for (auto _ : state) {
        const double took = timed_frame();
        state.SetIterationTime(took);
        total += took;
        slowest = std::max(slowest, took);
    }
    const double steady = total / static_cast<double>(state.iterations());
    state.counters["first_ms"] = first * 1e3;
    state.counters["compile_ms"] = compiled * 1e3;
    state.counters["slowest_ms"] = slowest * 1e3;
    state.counters["steady_over_first"] = steady / first;
    state.counters["replayed"] = view.frame_stats().replayed_frames;
    // A still view's later frames must cost what its first did.
    if (steady > FRAME_N_LIMIT * first) {
        const std::string message =
            "a replayed frame of a still view costs more than 1.1 x the first: " +
            std::to_string(steady * 1e3) + " ms after " + std::to_string(first * 1e3) + " ms";
        state.SkipWithError(message.c_str());
    }
}

void BM_frame_replay_100k(benchmark::State& state) {
    replay_frames(state, false);
}
BENCHMARK(BM_frame_replay_100k)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_frame_replay_spheres_100k(benchmark::State& state) {
    replay_frames(state, true);
}
BENCHMARK(BM_frame_replay_spheres_100k)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

void BM_frame_compile_100k(benchmark::State& state) {
    BenchViewport view;
    view.load(100000);
    for (auto _ : state) {
        state.PauseTiming();
        view.touch();
        view.frame();  // the immediate frame after the change
        state.ResumeTiming();
        view.frame();  // compiles and calls the list
    }
    state.counters["compiled"] = view.frame_stats().compiled_frames;
}
BENCHMARK(BM_frame_compile_100k)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_frame_zoomed_100k(benchmark::State& state) {
    BenchViewport view;
    view.load(100000);
    view.frame();
    const double all = static_cast<double>(view.frame_stats().last_drawn);
    // Close in on the framed target until about a tenth of the scene is in view.
    CameraRig rig = view.view_camera().live();
    double near = 1.0, far = rig.distance;
    for (int i = 0; i < 30; ++i) {
        const double mid = std::sqrt(near * far);
        view.view_camera().set(std::nullopt, std::nullopt, mid);
        view.touch();
        view.frame();
        (view.frame_stats().last_drawn > all / 10.0 ? far : near) = mid;
    }
    for (auto _ : state) {
        state.PauseTiming();
        view.touch();
        state.ResumeTiming();
        view.frame();
    }
    state.counters["drawn_fraction"] = view.frame_stats().last_drawn / all;
}
BENCHMARK(BM_frame_zoomed_100k)->Unit(benchmark::kMillisecond)->UseRealTime();

// The CPU side of an animated frame, with the view's own building blocks: rate animation of
// 1,000 nodes, the refresh of their subtrees' transforms, the draw data and per-node culling.
void BM_frame_cpu_100k(benchmark::State& state) {
    // Works on clones because the rates set below would otherwise change the shared records.
    auto nodes = std::make_shared<NodeList>(clone_nodes(scene_records(100000)));
    std::vector<Node*> moving;
    for (const NodePtr& n : *nodes)
        if (n->type == NODE_TYPE_GLYPH && moving.size() < 1000) {
            n->rotate_rate_z = 1.0;
            moving.push_back(n.get());
        }
    Scene scene(nodes, 1.0);
    (void)scene.draw_data();
    std::vector<std::size_t> moving_rows;
    for (Node* n : moving) moving_rows.push_back(*scene.row_of(*n));
    // A child's transform depends on its parent's, so the descendants of the moving nodes need a
    // refresh too. The set is computed once, as the loop leaves the hierarchy alone.
    const std::vector<std::size_t> closure =
        rows_with_descendants(scene.transforms().eff_parent, moving_rows);
    const CameraRig rig{45.0, 25.0, 800.0, {0, 0, 0}};
    std::size_t visible = 0;
    for (auto _ : state) {
        // Advances by one frame at 60 per second, about 16.67 ms. Rates come first because the
        // refresh below works from the advanced nodes.
        for (Node* n : moving) advance_rates(*n, 1000.0 / 60.0);
        scene.refresh_rows(closure);
        scene.touch();
        const auto planes =
            frustum_planes(projection_matrix(double(VIEW_WIDTH) / VIEW_HEIGHT), view_matrix(rig));
        visible = 0;
        const DrawArrays& data = scene.draw_data();
        for (std::size_t row = 0; row < data.size(); ++row) {
            const Mat34& m = data.matrix[row];
            // The matrix's last column is the sphere's centre. The radius is widened by a fifth,
            // so 5 is tested as 6 and nodes near the edge still count.
            visible += !sphere_outside(planes, {m(0, 3), m(1, 3), m(2, 3)}, 1.2 * data.radius[row]);
        }
        benchmark::DoNotOptimize(visible);
    }
    state.counters["visible"] = static_cast<double>(visible);
}
BENCHMARK(BM_frame_cpu_100k)->Unit(benchmark::kMillisecond);

void first_frame(benchmark::State& state, int nodes) {
    BenchViewport view;
    const NodeList& records = scene_records(nodes);
    double hand_over_ms = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        NodeList list = clone_nodes(records);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        view.show(std::move(list));
        hand_over_ms +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        view.frame();
    }
    state.counters["hand_over_ms"] = hand_over_ms / static_cast<double>(state.iterations());
    state.counters["peak_rss_MB"] = peak_rss_bytes() / (1024.0 * 1024.0);
}

void BM_first_frame_100k(benchmark::State& state) {
    first_frame(state, 100000);
}
BENCHMARK(BM_first_frame_100k)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_first_frame_1M(benchmark::State& state) {
    first_frame(state, 1000000);
}
BENCHMARK(BM_first_frame_1M)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// A new scene until its full picture is whole and shown, as the window draws it with Fast
// Interaction on: the interactive picture first, then the full frame a slice at a time from the
// event loop. What slicing adds to a complete frame is this against BM_first_frame_1M.
void BM_first_frame_sliced_1M(benchmark::State& state) {
    BenchViewport view;
    view.set_display(DisplayToggle::FastInteraction, true);
    const NodeList& records = scene_records(1000000);
    double full_ms = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        NodeList list = clone_nodes(records);
        state.ResumeTiming();
        view.show(std::move(list));
        view.frame();  // the interactive picture of a large new scene
        const auto start = std::chrono::steady_clock::now();
        view.frame();  // begins the full one
        while (view.drawing_full_frame()) QCoreApplication::processEvents();
        view.frame();  // shows it
        full_ms +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
    }
    state.counters["full_frame_ms"] = full_ms / static_cast<double>(state.iterations());
    state.counters["slices"] = view.frame_stats().frame_slices;
}
BENCHMARK(BM_first_frame_sliced_1M)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
}  // namespace solvane::bench
