/*
 * Feeds node colour fields to GL, passing each through `colour_byte` and dividing by 255, so a
 * byte of 51 becomes 0.2.
 */
#include "gl/render/node_paint.h"

#include <GL/gl.h>

namespace solvane {

float colour_channel(std::int64_t value) {
    return static_cast<float>(colour_byte(value)) / 255.0f;
}

void set_node_colour(const Node& node) {
    glColor4f(colour_channel(node.color_r), colour_channel(node.color_g),
              colour_channel(node.color_b), colour_channel(node.color_a));
}

}  // namespace solvane
