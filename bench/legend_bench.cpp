// The legend overlay: what a frame adds when mappings are shown, the layout and painting of a
// colour bar, a 16-category swatch list and a size key with Qt's GL paint engine into a
// framebuffer of the view's size, in the view's context. Needs a display.

#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <QOpenGLFramebufferObject>
#include <QOpenGLPaintDevice>
#include <memory>
#include <string>
#include <vector>

#include "bench_view.h"
#include "core/mapping/apply_mapping.h"
#include "gl/render/legend_pass.h"

namespace solvane::bench {
namespace {

// The legends of a colour mapping (a bar or 16 categories and "other") and a size mapping over
// 10,000 glyphs with a number and a category each.
std::vector<Legend> legends(bool categories) {
    NodeList nodes;
    for (int i = 0; i < 10000; ++i) {
        auto node = std::make_shared<Node>();
        node->id = i + 1;
        node->type = NODE_TYPE_GLYPH;
        node->extras.set("bytes", static_cast<double>(i) * 1.5);
        node->extras.set("kind", "k" + std::to_string(i % 40));
        nodes.push_back(node);
    }
    MappingSettings colour;
    colour.column = extra_column(categories ? "kind" : "bytes");
    colour.kind = categories ? ScaleKind::Categorical : ScaleKind::Numeric;
    colour.palette = categories ? Palette::OkabeIto : Palette::Viridis;
    MappingSettings size;
    size.column = extra_column("bytes");
    size.target = MapTarget::Size;
    return {compute_mapping(nodes, colour).legend, compute_mapping(nodes, size).legend};
}

class LegendPassRun {
  public:
    explicit LegendPassRun(bool categories) : shown(legends(categories)) {
        view.makeCurrent();
        fbo = std::make_unique<QOpenGLFramebufferObject>(
            VIEW_WIDTH, VIEW_HEIGHT, QOpenGLFramebufferObject::CombinedDepthStencil);
        view.doneCurrent();
    }

    std::size_t paint() {
        view.makeCurrent();
        fbo->bind();
        QOpenGLPaintDevice device(VIEW_WIDTH, VIEW_HEIGHT);
        pass.paint(device, shown);
        glFinish();
        fbo->release();
        view.doneCurrent();
        return pass.last_layout().boxes.size();
    }

  private:
    BenchViewport view;
    std::vector<Legend> shown;
    std::unique_ptr<QOpenGLFramebufferObject> fbo;
    LegendPass pass;
};

void BM_legend_pass_bar_and_sizes(benchmark::State& state) {
    LegendPassRun run(false);
    std::size_t boxes = run.paint();
    for (auto _ : state) boxes = run.paint();
    state.counters["legends"] = static_cast<double>(boxes);
}
BENCHMARK(BM_legend_pass_bar_and_sizes)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_legend_pass_categories_and_sizes(benchmark::State& state) {
    LegendPassRun run(true);
    std::size_t boxes = run.paint();
    for (auto _ : state) boxes = run.paint();
    state.counters["legends"] = static_cast<double>(boxes);
}
BENCHMARK(BM_legend_pass_categories_and_sizes)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace solvane::bench
