/*
 * Checks that throw_on_gl_error returns quietly when no OpenGL error is pending, and otherwise
 * throws an Error naming the code and the pass, leaving nothing queued for the next call.
 */
#include "gl/render/gl_debug.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include "core/base/error.h"
#include "support/gl_harness.h"

namespace solvane {
namespace {

TEST(GlDebug, NamesThePendingErrorAndThePass) {
    test::GlHarness gl;
    EXPECT_NO_THROW(throw_on_gl_error("clean pass"));
    glEnable(0x1234);
    glEnable(0x1235);
    try {
        throw_on_gl_error("test pass");
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "OpenGL error GL_INVALID_ENUM in test pass");
    }
    EXPECT_NO_THROW(throw_on_gl_error("next pass"));  // the second error went with the first
}

}  // namespace
}  // namespace solvane
