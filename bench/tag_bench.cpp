// Tag labels on the shared synthetic scene: the tag pass alone (collection, projection and
// painting with Qt's GL paint engine into a framebuffer of the view's size, in the view's
// context), and whole frames with labels on for comparison. Needs a display.

#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <QOpenGLFramebufferObject>
#include <QOpenGLPaintDevice>
#include <memory>
#include <optional>
#include <string>

#include "bench_view.h"
#include "core/spatial/scene.h"
#include "gl/render/scene_scan.h"
#include "gl/render/tag_pass.h"

namespace solvane::bench {
namespace {

constexpr std::size_t PINNED_LABELS = 5000;

// Every glyph of the scene gets a text, padded to `length` characters; the first `pinned` of them
// are pinned.
void tag_every_node(const NodeList& nodes, std::size_t pinned, std::size_t length = 0) {
    for (const NodePtr& n : nodes) {
        if (is_non_visual_type(n->type)) continue;
        if (n->text.empty()) n->text = "node " + std::to_string(n->id);
        if (n->text.size() < length) n->text.resize(length, 'x');
        if (pinned > 0) {
            n->show_text = 1;
            --pinned;
        }
    }
}

// The tag pass of one single-eye frame of the view, run on its own.
class TagPassRun {
  public:
    TagPassRun(bool show_tags, std::size_t pinned, std::size_t length = 0) {
        view.load(100000);
        tag_every_node(view.scene().nodes(), pinned, length);
        view.touch();
        filter.show_tags = show_tags;
        view.makeCurrent();
        load_eye_matrices(view.view_camera().live(), view.settings().stereo_separation_pct,
                          VIEW_WIDTH, VIEW_HEIGHT, std::nullopt);
        eye = TagEye{read_camera_matrices().value(), {0, 0, VIEW_WIDTH, VIEW_HEIGHT}};
        scan = scan_scene(view.scene());
        fbo = std::make_unique<QOpenGLFramebufferObject>(
            VIEW_WIDTH, VIEW_HEIGHT, QOpenGLFramebufferObject::CombinedDepthStencil);
        view.doneCurrent();
    }

    std::size_t paint() {
        view.makeCurrent();
        fbo->bind();
        QOpenGLPaintDevice device(VIEW_WIDTH, VIEW_HEIGHT);
        const std::size_t painted =
            pass.paint(device, view.scene(), scan.link_rows, filter, {&eye, 1});
        glFinish();
        fbo->release();
        view.doneCurrent();
        return painted;
    }

  private:
    BenchViewport view;
    TagFilter filter;
    TagEye eye;
    SceneScan scan;
    std::unique_ptr<QOpenGLFramebufferObject> fbo;
    TagPass pass;
};

void BM_tag_pass_100k(benchmark::State& state) {
    TagPassRun run(true, 0);
    std::size_t painted = run.paint();  // lays out and caches the texts
    for (auto _ : state) painted = run.paint();
    state.counters["painted"] = static_cast<double>(painted);
}
BENCHMARK(BM_tag_pass_100k)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_tag_pass_pinned_5000(benchmark::State& state) {
    TagPassRun run(false, PINNED_LABELS);
    std::size_t painted = run.paint();
    for (auto _ : state) painted = run.paint();
    state.counters["painted"] = static_cast<double>(painted);
}
BENCHMARK(BM_tag_pass_pinned_5000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Pinned labels of 1,000 characters each: a label draws its first TAG_LABEL_MAX_CHARS.
void BM_tag_pass_pinned_5000_long(benchmark::State& state) {
    TagPassRun run(false, PINNED_LABELS, 1000);
    std::size_t painted = run.paint();
    for (auto _ : state) painted = run.paint();
    state.counters["painted"] = static_cast<double>(painted);
}
BENCHMARK(BM_tag_pass_pinned_5000_long)->Unit(benchmark::kMillisecond)->UseRealTime();

// The pass's arithmetic without the painting: collecting 100k labels and projecting them.
void BM_tag_collect_project_100k(benchmark::State& state) {
    const auto nodes = std::make_shared<NodeList>(clone_nodes(scene_records(100000)));
    tag_every_node(*nodes, 0);
    Scene scene(nodes);
    const SceneScan scan = scan_scene(scene);
    const TagFilter filter{.show_tags = true};
    // Every label within 1000 units of the origin lies inside the view volume.
    const Mat4 clip = Eigen::Vector4d(0.001, 0.001, 0.001, 1.0).asDiagonal();
    TagCollection tags;
    std::size_t kept = 0;
    for (auto _ : state) {
        collect_tags(scene, scan.link_rows, filter, tags);
        kept = project_tags(tags, clip, {0, 0, VIEW_WIDTH, VIEW_HEIGHT}).size();
    }
    state.counters["kept"] = static_cast<double>(kept);
}
BENCHMARK(BM_tag_collect_project_100k)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole frame the pass is part of: the retained scene replayed, then every label.
void BM_frame_replay_tags_100k(benchmark::State& state) {
    BenchViewport view;
    view.load(100000);
    tag_every_node(view.scene().nodes(), 0);
    view.touch();
    view.set_display(DisplayToggle::Tags, true);
    view.frame();
    view.frame();
    for (auto _ : state) view.frame();
    state.counters["painted"] = static_cast<double>(view.frame_stats().last_tags_painted);
}
BENCHMARK(BM_frame_replay_tags_100k)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace solvane::bench
