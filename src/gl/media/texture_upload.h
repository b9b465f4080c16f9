#pragma once

class QImage;

namespace solvane {

// How a texture is sampled. Images repeat across a shape; still images are mipmapped, GIF frames
// (re-uploaded whole) are not; video frames stretch edge to edge.
enum class TextureStyle { Still, Animated, Video };

// GL context current: a new texture name with the style's wrapping and filtering.
[[nodiscard]] unsigned create_texture(TextureStyle style);

// GL context current: sends the image as 8-bit RGBA with its top row at v = 1. A texture that
// already holds an image of the same size is overwritten in place; otherwise its storage is made
// anew. Returns false when the image has no pixels to send.
bool upload_texture(unsigned name, QImage image, TextureStyle style, bool in_place);

// The image as the rows GL reads: RGBA bytes, bottom row first.
[[nodiscard]] QImage gl_texture_rows(QImage image);

}  // namespace solvane
