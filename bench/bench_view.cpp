/*
 * Feeds shared scenes to a view and draws its frames directly. Records are parsed once per node
 * count and cloned for each load, so edits made through one view's document stay out of the cache.
 */
#include "bench_view.h"

#include <GL/gl.h>

#include <map>
#include <memory>

#include "bench_app.h"
#include "bench_data.h"
#include "core/files/csv_reader.h"

namespace solvane::bench {

const NodeList& scene_records(int nodes) {
    // Inserting into a std::map moves no existing entry, so references returned earlier stay valid
    // when another size is loaded.
    static std::map<int, NodeList> loaded;
    auto it = loaded.find(nodes);
    if (it == loaded.end()) it = loaded.emplace(nodes, load_node_csv(scene_path(nodes))).first;
    return it->second;
}

NodeList spheres_only(const NodeList& records) {
    NodeList nodes = clone_nodes(records);
    for (const NodePtr& n : nodes)
        if (n->type == NODE_TYPE_GLYPH) n->geometry = GEO_SPHERE;
    return nodes;
}

WithApplication::WithApplication() {
    ensure_application();
}

BenchViewport::BenchViewport() {
    set_document(&document);
    setMinimumSize(1, 1);
    resize(VIEW_WIDTH, VIEW_HEIGHT);
    // Full frames unless a benchmark asks for interactive ones.
    set_display(DisplayToggle::FastInteraction, false);
    (void)grabFramebuffer();  // creates the context and runs the GL initialisation
}

void BenchViewport::frame() {
    makeCurrent();
    paintGL();
    // Waits until GL has carried out the commands, so that a timed frame includes the drawing and
    // not just its queueing.
    glFinish();
    doneCurrent();
}

void BenchViewport::load(int nodes) {
    show(clone_nodes(scene_records(nodes)));
}

void BenchViewport::change(EditKind kind) {
    const NodeList& nodes = document.nodes();
    if (nodes.empty()) return;
    // The edit function leaves the node as it was; the kind alone sets touch and invalidate apart.
    document.edit(
        {nodes.front()}, [](Node&) {}, kind, "Benchmark");
}

void BenchViewport::load_spheres(int nodes) {
    show(spheres_only(scene_records(nodes)));
}

}  // namespace solvane::bench
