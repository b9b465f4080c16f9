/*
 * Resets the switches that drawing code may have changed, then turns the World row into a clear
 * colour, a blend mode and fog. The background is worked out first because the fog fades towards
 * it. A null row gives the default background, normal blending and no fog.
 */
#include "gl/render/world_settings.h"

#include <GL/gl.h>

#include <cmath>

#include "gl/render/gl_debug.h"
#include "gl/render/node_paint.h"

namespace solvane {

namespace {

void apply_render_mode(std::int64_t mode) {
    // Returns with the old equation and factors in place; they do not matter while blending is
    // off, and every other mode sets both.
    if (mode == RENDER_MODE_OFF) {
        glDisable(GL_BLEND);
        return;
    }
    glEnable(GL_BLEND);
    // Reverse subtraction takes the source from what is already there: 0.4 at alpha 0.5 over 0.9
    // leaves 0.7.
    glBlendEquation(mode == RENDER_MODE_SUBTRACTIVE ? GL_FUNC_REVERSE_SUBTRACT : GL_FUNC_ADD);
    switch (mode) {
        case RENDER_MODE_ADDITIVE:
        case RENDER_MODE_SUBTRACTIVE:
            glBlendFunc(GL_SRC_ALPHA, GL_ONE);
            break;
        case RENDER_MODE_DARK:
            // Multiplies the two colours, so drawing can only darken.
            glBlendFunc(GL_ZERO, GL_SRC_COLOR);
            break;
        case RENDER_MODE_SCREEN:
            // Adds the source scaled by the room left: 0.5 over 0.5 gives 0.75.
            glBlendFunc(GL_ONE_MINUS_DST_COLOR, GL_ONE);
            break;
        case RENDER_MODE_PREMULTIPLIED:
            glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            break;
        // Normal blending, which also catches mode values that have no case here.
        default:
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            break;
    }
}

// Linear fog from the World row. Unset (zero) distances draw with the defaults; distances that
// are not finite or not increasing leave fog off rather than fog the whole view.
void apply_fog(const Node* world, const float background[4]) {
    if (world == nullptr || world->fog_enabled == 0) {
        glDisable(GL_FOG);
        return;
    }
    // Each distance falls back on its own, so the check below sees the final pair: a stored end
    // can still lie before the default start.
    const double start = world->fog_start == 0.0 ? FOG_DEFAULT_START : world->fog_start;
    const double end = world->fog_end == 0.0 ? FOG_DEFAULT_END : world->fog_end;
    if (!std::isfinite(start) || !std::isfinite(end) || end <= start) {
        glDisable(GL_FOG);
        return;
    }
    glEnable(GL_FOG);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glFogfv(GL_FOG_COLOR, background);
    glFogf(GL_FOG_START, static_cast<float>(start));
    glFogf(GL_FOG_END, static_cast<float>(end));
}

}  // namespace

void apply_world_settings(const Node* world) {
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glEnable(GL_LIGHTING);
    // glClear obeys the colour and depth masks, so a mask left off would keep old contents in the
    // next frame.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glEnable(GL_POINT_SMOOTH);
    glEnable(GL_LINE_SMOOTH);

    GLfloat background[4] = {WORLD_DEFAULT_BG_RGB.r / 255.0f, WORLD_DEFAULT_BG_RGB.g / 255.0f,
                             WORLD_DEFAULT_BG_RGB.b / 255.0f, 1.0f};
    if (world != nullptr) {
        background[0] = colour_channel(world->color_r);
        background[1] = colour_channel(world->color_g);
        background[2] = colour_channel(world->color_b);
    }
    glClearColor(background[0], background[1], background[2], 1.0f);
    apply_render_mode(world != nullptr ? world->render_mode : RENDER_MODE_NORMAL);
    apply_fog(world, background);
    check_gl("world settings");
}

}  // namespace solvane
