/*
 * Creates GL textures and fills them from a QImage, for still images, GIF frames and video frames
 * alike. `create_texture` fixes wrapping and filtering by style but allocates no storage; the
 * first `upload_texture` does that. Both leave texture 0 bound when they finish, not what the
 * caller had bound.
 */
#include "gl/media/texture_upload.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <QImage>

namespace solvane {

unsigned create_texture(TextureStyle style) {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    const GLint wrap = style == TextureStyle::Video ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Only stills get mipmaps in `upload_texture`. A mipmap filter on a texture with just its base
    // level would make it incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    style == TextureStyle::Still ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
    return name;
}

QImage gl_texture_rows(QImage image) {
    image.convertTo(QImage::Format_RGBA8888);
    image.mirror(false, true);
    return image;
}

bool upload_texture(unsigned name, QImage image, TextureStyle style, bool in_place) {
    if (image.isNull()) return false;
    image = gl_texture_rows(std::move(image));
    if (image.isNull() || image.constBits() == nullptr) return false;
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);  // RGBA rows are always whole words
    GLint width = 0, height = 0;
    // The size is read back from GL, so a video whose resolution changes midway gets new storage
    // instead of a partial overwrite.
    if (in_place) {
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    }
    if (in_place && width == image.width() && height == image.height()) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE,
                        image.constBits());
    } else {
        const bool mipmapped = style == TextureStyle::Still;
        // Must be set before the pixels are sent, because GL builds the smaller levels when the
        // base level is specified.
        if (mipmapped) glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
        // An error an earlier call left behind must not pass for a failed mipmap build.
        while (glGetError() != GL_NO_ERROR) {
        }
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width(), image.height(), 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, image.constBits());
        // Without mipmaps the texture would be incomplete: sample the base level instead.
        if (mipmapped && glGetError() != GL_NO_ERROR)
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    return true;
}

}  // namespace solvane
