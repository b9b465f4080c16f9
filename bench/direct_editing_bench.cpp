// Editing in the view on the shared 100,000-node scene: a gizmo handle drag step on a large
// selection, and one Draw Mode stamp of a large recipe brush.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QMouseEvent>
#include <vector>

#include "bench_app.h"
#include "core/glyphs/glyph_recipe.h"
#include "core/spatial/scene.h"
#include "gl/document/scene_document.h"
#include "gl/document/selection.h"
#include "gl/view/viewport.h"
#include "gl/window/draw_commands.h"
#include "gl/window/edit_commands.h"
#include "gl/window/main_window.h"

namespace solvane::bench {
namespace {

void send_mouse(Viewport& view, QEvent::Type type, QPointF at, Qt::MouseButtons held) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, view.mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(&view, &event);
}

// One cursor step along the grabbed Move arrow with 1,000 glyphs selected: the field change
// on every selected node, the document's record of it, the table and inspector refresh, and
// the world transforms the next frame draws with.
void BM_gizmo_drag_step_1000(benchmark::State& state) {
    const SceneCopy scene;
    const auto window = make_window();
    if (!open_or_skip(*window, scene.file(), state)) return;
    std::vector<std::int64_t> ids;
    for (const NodePtr& node : window->document().nodes())
        if (node->type == NODE_TYPE_GLYPH && ids.size() < 1000) ids.push_back(node->id);
    window->selection().select(ids);
    QCoreApplication::processEvents();
    Viewport& view = *window->viewport();
    view.set_gizmo_mode(GizmoMode::Move);
    const NodePtr carrier = view.gizmo_node();
    const auto position = carrier ? view.world_position(carrier->id) : std::nullopt;
    if (!position) {
        state.SkipWithError("no node carries the gizmo");
        return;
    }
    view.set_camera(30.0, 25.0, 40.0, *position);
    (void)view.grabFramebuffer();
    const auto handles = view.gizmo_screen_handles();
    if (!handles) {
        state.SkipWithError("no handles drawn");
        return;
    }
    const ScreenPoint start = (*handles)[0].front(), end = (*handles)[0].back();
    const ScreenPoint grab = (start + end) / 2;
    const ScreenPoint along = (end - start).normalized();
    send_mouse(view, QEvent::MouseButtonPress, {grab.x(), grab.y()}, Qt::LeftButton);
    if (!view.gizmo_dragging()) {
        state.SkipWithError("the press did not grab the X arrow");
        return;
    }
    double offset = 0;
    for (auto _ : state) {
        offset = offset > 0 ? 0 : 3;  // back and forth along the arrow
        const ScreenPoint at = grab + along * offset;
        send_mouse(view, QEvent::MouseMove, {at.x(), at.y()}, Qt::LeftButton);
        benchmark::DoNotOptimize(window->document().scene()->transforms());
    }
    send_mouse(view, QEvent::MouseButtonRelease, {grab.x(), grab.y()}, Qt::NoButton);
}
BENCHMARK(BM_gizmo_drag_step_1000)->Unit(benchmark::kMillisecond);

// A 2,001-node recipe (1 root, 20 branches of 99 leaves) stamped by a Draw Mode click onto the
// scene's first grid, up to the table showing the new rows.
void BM_draw_stamp_recipe_2000(benchmark::State& state) {
    const SceneCopy scene;
    const auto window = make_window();
    if (!open_or_skip(*window, scene.file(), state)) return;
    GlyphRecipe recipe = default_recipe();
    recipe.levels.resize(3, recipe.levels.back());
    recipe.levels[0].count = 1;
    recipe.levels[1].count = 20;
    recipe.levels[2].count = 99;
    window->units().draw->set_draw_stamp_recipe(recipe);
    Viewport& view = *window->viewport();
    view.set_draw_mode(true);
    NodePtr grid;
    for (const NodePtr& node : window->document().nodes())
        if (node->type == NODE_TYPE_GRID && !grid_is_globe(*node)) {
            grid = node;
            break;
        }
    const auto position = grid ? view.world_position(grid->id) : std::nullopt;
    if (!position) {
        state.SkipWithError("no flat grid in the scene");
        return;
    }
    view.set_camera(20.0, 70.0, 200.0, *position);
    window->selection().select_one(grid->id);
    (void)view.grabFramebuffer();
    const QPointF centre(view.width() / 2.0, view.height() / 2.0);
    const std::size_t before = window->document().nodes().size();
    for (auto _ : state) {
        send_mouse(view, QEvent::MouseButtonPress, centre, Qt::LeftButton);
        send_mouse(view, QEvent::MouseButtonRelease, centre, Qt::NoButton);
        QCoreApplication::processEvents();
        state.PauseTiming();
        if (window->document().nodes().size() != before + 2001) {
            state.SkipWithError("the click did not stamp the brush");
            break;
        }
        window->units().edits->_undo();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_draw_stamp_recipe_2000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace solvane::bench
