// While a large scene's full frame is drawn a slice at a time, the window stays live: a probe
// timer keeps ticking, a menu opens, and the status bar says how far the picture has come.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <iostream>
#include <vector>

#include "core/records/synthetic_scene.h"
#include "gl/view/viewport.h"
#include "support/window_fixture.h"

namespace solvane {
namespace {

using namespace test;
using FullFrameSlicesTest = WindowTest;

// Large enough for many slices of a small budget, small enough for a sanitised build.
constexpr std::int64_t NODES = 30'000;

void wait_exposed(QWidget& widget) {
    QElapsedTimer clock;
    clock.start();
    while ((widget.windowHandle() == nullptr || !widget.windowHandle()->isExposed()) &&
           clock.elapsed() < 10000)
        QCoreApplication::processEvents();
}

QMenu* menu_named(QMainWindow& window, const QString& title) {
    for (QAction* action : window.menuBar()->actions())
        if (action->text() == title) return action->menu();
    return nullptr;
}

TEST_F(FullFrameSlicesTest, TheWindowStaysLiveWhileALargeFrameIsDrawn) {
    const path scene = dir.path() / "large_node.csv";
    (void)write_synthetic_scene(scene, SyntheticSceneOptions{.nodes = NODES});
    window.resize(1000, 700);
    window.show();
    wait_exposed(window);
    Viewport& view = *window.viewport();
    view.set_frame_slicing({.budget_ms = 5.0, .units_per_slice = std::nullopt});
    auto* progress = window.findChild<QLabel*>("fullFrameProgress");
    ASSERT_NE(progress, nullptr);
    QMenu* edit = menu_named(window, "&Edit");
    ASSERT_NE(edit, nullptr);

    // A 10 ms timer on the GUI thread: how late its ticks come is how long the loop was held.
    QElapsedTimer clock;
    double last_ms = 0.0, worst_ms = 0.0;
    int ticks_while_drawn = 0;
    bool menu_shown_while_drawn = false;
    std::vector<int> percents;
    const QRegularExpression drawing("^Drawing… (\\d+)%$");
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(10);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const double now = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        const double late_ms = now - last_ms - 10.0;
        last_ms = now;
        if (!view.drawing_full_frame()) return;
        worst_ms = std::max(worst_ms, late_ms);
        ++ticks_while_drawn;
        if (progress->isVisible()) {
            const QRegularExpressionMatch match = drawing.match(progress->text());
            EXPECT_TRUE(match.hasMatch()) << progress->text().toStdString();
            if (match.hasMatch()) percents.push_back(match.captured(1).toInt());
        }
        // The menu opens, and is drawn on screen, while the frame is still being drawn.
        if (!edit->isVisible()) {
            edit->popup(window.mapToGlobal(QPoint(20, 20)));
        } else if (edit->windowHandle() != nullptr && edit->windowHandle()->isExposed()) {
            menu_shown_while_drawn = true;
        }
    });

    ASSERT_TRUE(open(scene));
    clock.start();
    probe.start();
    // The first frame of a large scene is the interactive one; the full frame follows in slices.
    const FrameStats before = view.frame_stats();
    while (clock.elapsed() < 120000 &&
           (view.frame_stats().sliced_frames == before.sliced_frames || view.drawing_full_frame() ||
            view.frame_stats().composited_frames == before.composited_frames))
        QCoreApplication::processEvents();
    probe.stop();
    edit->close();

    ASSERT_FALSE(view.drawing_full_frame()) << "the frame was not whole in two minutes";
    const FrameStats& after = view.frame_stats();
    EXPECT_GE(after.frame_slices - before.frame_slices, 10);
    EXPECT_GE(ticks_while_drawn, 5) << "the event loop did not turn between slices";
    EXPECT_TRUE(menu_shown_while_drawn);
    ASSERT_FALSE(percents.empty());
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_LT(percents.back(), 100);
    EXPECT_FALSE(progress->isVisible()) << "the indicator stays after the frame is whole";
    // A figure, not a target: targets are the benchmarks'.
    RecordProperty("max_stall_ms", static_cast<int>(worst_ms));
    std::cout << "largest stall while the frame was drawn: " << worst_ms << " ms over "
              << after.frame_slices - before.frame_slices << " slices\n";
}

}  // namespace
}  // namespace solvane
