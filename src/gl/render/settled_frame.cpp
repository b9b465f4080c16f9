#include "gl/render/settled_frame.h"

#include <GL/gl.h>

#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>

#include "gl/render/gl_debug.h"

namespace solvane {

SettledFrame::SettledFrame() = default;

SettledFrame::~SettledFrame() = default;

namespace {

// Bound and cleared with the current clear colour, made again when its size changed.
void bind_cleared(std::unique_ptr<QOpenGLFramebufferObject>& fbo, QSize framebuffer) {
    if (!fbo || fbo->size() != framebuffer) {
        fbo.reset();
        // The widget's own framebuffer packs depth with stencil: a depth copy needs the same.
        QOpenGLFramebufferObjectFormat format;
        format.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
        format.setInternalTextureFormat(GL_RGBA8);
        fbo = std::make_unique<QOpenGLFramebufferObject>(framebuffer, format);
    }
    fbo->bind();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

}  // namespace

void SettledFrame::begin(QSize framebuffer) {
    key_.reset();
    bind_cleared(fbo_, framebuffer);
}

void SettledFrame::begin_building(QSize framebuffer) {
    bind_cleared(building_, framebuffer);
}

void SettledFrame::resume_building() {
    if (building_) building_->bind();
}

void SettledFrame::finish_building(const Key& key) {
    check_gl("settled frame");
    std::swap(fbo_, building_);
    key_ = key;
}

void SettledFrame::finish(const Key& key) {
    check_gl("settled frame");
    key_ = key;
}

void SettledFrame::show(unsigned target) {
    QOpenGLExtraFunctions& gl = *QOpenGLContext::currentContext()->extraFunctions();
    if (fbo_) {
        // A picture of another size, shown until the next is built, keeps its lower left.
        const int w = fbo_->width(), h = fbo_->height();
        gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_->handle());
        gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target);
        // Depth goes along so that what is drawn over the picture hides behind the nodes as it
        // would in a frame drawn whole.
        gl.glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT,
                             GL_NEAREST);
    }
    gl.glBindFramebuffer(GL_FRAMEBUFFER, target);
    check_gl("settled frame copy");
}

void SettledFrame::release() {
    key_.reset();
    // Without a current context the wrapper only forgets names that died with theirs.
    fbo_.reset();
    building_.reset();
}

}  // namespace solvane
