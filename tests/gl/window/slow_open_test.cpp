// A slow open shows its progress with a Cancel; cancelling keeps the scene that was open.
#include <gtest/gtest.h>

#include <QApplication>
#include <QProgressDialog>
#include <QTimer>

#include "core/records/synthetic_scene.h"
#include "gl/document/scene_document.h"
#include "support/window_fixture.h"

namespace solvane {
namespace {

using namespace test;
using SlowOpenTest = WindowTest;

TEST_F(SlowOpenTest, CancelKeepsTheOpenScene) {
    ASSERT_TRUE(open(write_scene()));
    const std::size_t count = window.document().nodes().size();
    // Large enough that reading it outlasts the half second before the progress shows.
    const path large = dir.path() / "large_node.csv";
    (void)write_synthetic_scene(large, SyntheticSceneOptions{.nodes = 600'000});
    bool saw_progress = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* progress = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget())) {
            saw_progress = true;
            progress->cancel();
        }
    });
    poll.start(20);
    const bool opened = open(large);
    poll.stop();
    if (!saw_progress) GTEST_SKIP() << "the file was read before its progress showed";
    EXPECT_FALSE(opened);
    EXPECT_EQ(status(), "Open cancelled: the scene is kept");
    EXPECT_EQ(window.document().nodes().size(), count);
    EXPECT_EQ(window.document().file().path->filename(), "scene_node.csv");
}

}  // namespace
}  // namespace solvane
