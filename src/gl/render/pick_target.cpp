/*
 * Keeps one off-screen framebuffer, with a colour texture and a depth buffer, for as long as the
 * requested size stays the same. A new size frees the old objects before building their
 * replacements, and releasing returns to the empty state from which the next request builds again.
 */
#include "gl/render/pick_target.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <cstdio>
#include <iostream>

namespace solvane {

void PickTarget::ensure(QOpenGLFunctions& gl, QSize size, unsigned return_to) {
    // This path binds nothing, and the building path ends by binding `return_to`, so the caller
    // binds the framebuffer itself either way.
    if (fbo_ != 0 && size_ == size) return;
    release();
    GLuint names[1] = {0};
    gl.glGenFramebuffers(1, names);
    fbo_ = names[0];
    gl.glBindFramebuffer(GL_FRAMEBUFFER, fbo_);

    glGenTextures(1, names);
    colour_ = names[0];
    glBindTexture(GL_TEXTURE_2D, colour_);
    // Only level 0 is supplied, while the default minifying filter expects mipmaps and would leave
    // the texture incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, size.width(), size.height(), 0, GL_RGB,
                 GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour_, 0);

    gl.glGenRenderbuffers(1, names);
    depth_ = names[0];
    gl.glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, size.width(), size.height());
    gl.glBindRenderbuffer(GL_RENDERBUFFER, 0);
    gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);

    const GLenum status = gl.glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%x", static_cast<unsigned>(status));
        std::cerr << "[pick] FBO incomplete (status=" << hex << ")\n";
    }
    gl.glBindFramebuffer(GL_FRAMEBUFFER, return_to);
    size_ = size;
}

void PickTarget::release() {
    if (fbo_ == 0 && colour_ == 0 && depth_ == 0) return;
    if (QOpenGLContext* context = QOpenGLContext::currentContext(); context != nullptr) {
        QOpenGLFunctions& gl = *context->functions();
        const GLuint fbo = fbo_, colour = colour_, depth = depth_;
        if (fbo != 0) gl.glDeleteFramebuffers(1, &fbo);
        if (depth != 0) gl.glDeleteRenderbuffers(1, &depth);
        if (colour != 0) glDeleteTextures(1, &colour);
    }
    // Zeroed names make a second release return at once and force the next `ensure` to build, even
    // at the same size.
    fbo_ = colour_ = depth_ = 0;
    size_ = QSize();
}

}  // namespace solvane
