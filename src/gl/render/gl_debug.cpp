/*
 * Turns OpenGL's pending error flags into an exception that names the error and the place it was
 * noticed.
 */
#include "gl/render/gl_debug.h"

#include <GL/gl.h>

#include <cstdlib>
#include <string>

#include "core/base/error.h"

namespace solvane {

namespace {

// A code without a case keeps its decimal number, so 0x0506 reads "GL error 1286".
std::string error_name(GLenum error) {
    switch (error) {
        case GL_INVALID_ENUM:
            return "GL_INVALID_ENUM";
        case GL_INVALID_VALUE:
            return "GL_INVALID_VALUE";
        case GL_INVALID_OPERATION:
            return "GL_INVALID_OPERATION";
        case GL_STACK_OVERFLOW:
            return "GL_STACK_OVERFLOW";
        case GL_STACK_UNDERFLOW:
            return "GL_STACK_UNDERFLOW";
        case GL_OUT_OF_MEMORY:
            return "GL_OUT_OF_MEMORY";
        default:
            return "GL error " + std::to_string(error);
    }
}

}  // namespace

// The static initialiser runs on the first call only, so later changes to the environment have no
// effect. Any non-empty value counts as on, even "0".
bool gl_debug_enabled() {
    static const bool enabled = [] {
        const char* value = std::getenv("SOLVANE_GL_DEBUG");
        return value != nullptr && *value != '\0';
    }();
    return enabled;
}

void throw_on_gl_error(const char* where) {
    const GLenum error = glGetError();
    if (error == GL_NO_ERROR) return;
    // Later errors of the same pass are dropped with it, so the next check starts clean.
    while (glGetError() != GL_NO_ERROR) {
    }
    throw Error("OpenGL error " + error_name(error) + " in " + where);
}

}  // namespace solvane
