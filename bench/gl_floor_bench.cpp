// The rasteriser's floor for a full frame: the glyph spheres of the shared scene drawn as bare
// indexed meshes in a context of their own, at the very matrices and camera the view draws them
// with. Needs a display.

#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <array>
#include <vector>

#include "bench_view.h"
#include "core/spatial/scene.h"
#include "core/spatial/shape_mesh.h"
#include "fresh_context.h"

namespace solvane::bench {
namespace {

// What a full frame of the spheres-only scene has to draw: per glyph its matrix and colour.
struct SphereRows {
    std::vector<GlMatrix> matrices;
    std::vector<std::array<float, 4>> colours;
    CameraRig camera;
};

SphereRows sphere_rows(int nodes) {
    BenchViewport view;
    view.load_spheres(nodes);
    SphereRows rows;
    rows.camera = view.view_camera().live();
    const NodeList& list = view.scene().nodes();
    const DrawArrays& data = view.scene().draw_data();
    for (std::size_t row = 0; row < list.size(); ++row) {
        const Node& n = *list[row];
        if (n.type != NODE_TYPE_GLYPH || n.hide != 0) continue;
        rows.matrices.push_back(data.gl_matrix(row));
        rows.colours.push_back(
            {n.color_r / 255.0f, n.color_g / 255.0f, n.color_b / 255.0f, n.color_a / 255.0f});
    }
    return rows;
}

// Per glyph a matrix, a colour and one indexed draw of the 16 x 12 sphere's shared vertices.
void BM_gl_floor_spheres_100k(benchmark::State& state) {
    const SphereRows rows = sphere_rows(100000);
    FreshContext gl;
    const ShapeMesh sphere = shape_mesh(GEO_SPHERE);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, sphere.positions.data());
    glNormalPointer(GL_FLOAT, 0, sphere.normals.data());
    const auto count = static_cast<GLsizei>(sphere.triangles.size());
    for (auto _ : state) {
        gl.begin_frame(rows.camera);
        for (std::size_t i = 0; i < rows.matrices.size(); ++i) {
            glPushMatrix();
            glMultMatrixf(rows.matrices[i].data());
            glColor4fv(rows.colours[i].data());
            glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, sphere.triangles.data());
            glPopMatrix();
        }
        gl.end_frame();
    }
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    state.counters["spheres"] = static_cast<double>(rows.matrices.size());
    state.counters["vertices"] = static_cast<double>(sphere.vertex_count());
    state.counters["triangles"] = static_cast<double>(count / 3);
}
BENCHMARK(BM_gl_floor_spheres_100k)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
}  // namespace solvane::bench
