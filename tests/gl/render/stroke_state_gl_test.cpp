#include "gl/render/stroke_state.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include "support/gl_harness.h"

namespace solvane {
namespace {

struct Widths {
    float line = 0.0f, point = 0.0f;
};

Widths widths() {
    Widths w;
    glGetFloatv(GL_LINE_WIDTH, &w.line);
    glGetFloatv(GL_POINT_SIZE, &w.point);
    return w;
}

// Strokes are drawn with culling off, so that their states never hash like the glyphs' own
// (culling on, widths 1 and 1); solids between them get culling back, and the scope leaves the
// state the frame expects.
TEST(StrokeState, StrokesDrawUnculledAndLeaveTheFramesState) {
    test::GlHarness gl;
    gl.begin_frame();
    ASSERT_TRUE(glIsEnabled(GL_CULL_FACE));
    {
        StrokeState strokes;
        strokes.set_width(2.5f);
        EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
        EXPECT_FLOAT_EQ(widths().line, 2.5f);
        EXPECT_FLOAT_EQ(widths().point, 2.5f);
        strokes.end_strokes();
        EXPECT_TRUE(glIsEnabled(GL_CULL_FACE)) << "a solid between strokes is culled";
        strokes.set_width(1.0f);
        EXPECT_FALSE(glIsEnabled(GL_CULL_FACE)) << "even a stroke one pixel wide";
        strokes.set_width(4.0f);
        EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    }
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_FLOAT_EQ(widths().line, 1.0f);
    EXPECT_FLOAT_EQ(widths().point, 1.0f);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A pass that drew without culling keeps it off.
TEST(StrokeState, CullingThatWasOffStaysOff) {
    test::GlHarness gl;
    gl.begin_frame();
    glDisable(GL_CULL_FACE);
    {
        StrokeState strokes;
        strokes.set_width(3.0f);
        strokes.end_strokes();
        EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    }
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
}

}  // namespace
}  // namespace solvane
