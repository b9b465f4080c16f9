#pragma once

namespace solvane {

// OpenGL error checking, on when the environment variable SOLVANE_GL_DEBUG is non-empty (read
// once). Querying the error state after each pass can stall the pipeline, so it is off by
// default.
[[nodiscard]] bool gl_debug_enabled();

// Throws Error naming the pending OpenGL error and the pass that left it; nothing when there
// is none. Needs a current context.
void throw_on_gl_error(const char* where);

// The check every drawing pass ends with: free unless debugging is on.
inline void check_gl(const char* where) {
    if (gl_debug_enabled()) throw_on_gl_error(where);
}

}  // namespace solvane
