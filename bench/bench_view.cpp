#include "bench_view.h"

#include <GL/gl.h>

#include <QApplication>
#include <QSurfaceFormat>
#include <map>
#include <memory>

#include "bench_data.h"
#include "core/csv_reader.h"

namespace solvane::bench {

namespace {

// Other benchmarks of the process may have made the application object first.
void ensure_application() {
    if (QCoreApplication::instance() != nullptr) return;
    static int argc = 1;
    static char name[] = "solvane_bench";
    static char* argv[] = {name, nullptr};
    QSurfaceFormat format;
    format.setVersion(2, 1);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setDepthBufferSize(24);
    QSurfaceFormat::setDefaultFormat(format);
    new QApplication(argc, argv);
}

}  // namespace

const NodeList& scene_records(int nodes) {
    static std::map<int, NodeList> loaded;
    auto it = loaded.find(nodes);
    if (it == loaded.end()) it = loaded.emplace(nodes, load_node_csv(scene_path(nodes))).first;
    return it->second;
}

WithApplication::WithApplication() {
    ensure_application();
}

BenchViewport::BenchViewport() {
    setMinimumSize(1, 1);
    resize(VIEW_WIDTH, VIEW_HEIGHT);
    (void)grabFramebuffer();  // creates the context and runs the GL initialisation
}

void BenchViewport::frame() {
    makeCurrent();
    paintGL();
    glFinish();
    doneCurrent();
}

void BenchViewport::load(int nodes) {
    set_nodes(std::make_shared<NodeList>(clone_nodes(scene_records(nodes))));
}

}  // namespace solvane::bench
