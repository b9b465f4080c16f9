#include "gl/media/video_frame_upload.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <QImage>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QVideoFrame>

#include "gl/media/texture_upload.h"

namespace solvane {

namespace {

// The frame as an image. Qt converts it with a GL context of its own, which it leaves current:
// the caller's context and framebuffer are made current again afterwards.
QImage frame_image(const QVideoFrame& frame) {
    QOpenGLContext* context = QOpenGLContext::currentContext();
    QSurface* surface = context != nullptr ? context->surface() : nullptr;
    GLint framebuffer = 0;
    if (context != nullptr) glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    QImage image = frame.toImage();
    if (context != nullptr && QOpenGLContext::currentContext() != context) {
        context->makeCurrent(surface);
        context->functions()->glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(framebuffer));
    }
    return image;
}

}  // namespace

bool upload_video_frame(unsigned name, const QVideoFrame& frame, bool allocated) {
    if (!frame.isValid()) return false;
    QImage image = frame_image(frame);
    if (image.isNull()) return false;
    return upload_texture(name, std::move(image), TextureStyle::Video, allocated);
}

}  // namespace solvane
