/*
 * Draws a world grid in immediate-mode OpenGL, flat or as a globe. `draw_world_grid` sets matrix
 * and colour, draws the surface unless the grid is lines only, then the lines over it. The two
 * surface functions set neither matrix nor colour, so that they can also be called alone.
 */
#include "gl/render/world_grid_drawing.h"

#include <GL/gl.h>

#include <vector>

#include "core/spatial/grid_geometry.h"
#include "gl/render/node_paint.h"

namespace solvane {

namespace {

constexpr float LATTICE_ALPHA_OVER_SURFACE = 0.5f;

// Normal and texture coordinate come before the vertex, because glVertex takes whatever values are
// current when it is called.
void emit(const SurfaceVertex& v, bool textured) {
    glNormal3d(v.normal[0], v.normal[1], v.normal[2]);
    if (textured) glTexCoord2d(v.uv[0], v.uv[1]);
    glVertex3d(v.position[0], v.position[1], v.position[2]);
}

void vertex(const Point3& p) {
    glVertex3d(p[0], p[1], p[2]);
}

void draw_flat_lattice(GridSegments segments, double z) {
    glBegin(GL_LINES);
    for (const LineSegment& line : flat_lattice(segments, z)) {
        vertex(line.a);
        vertex(line.b);
    }
    glEnd();
}

// Meridians are open strips; parallels are loops, which join their last point to the first.
void draw_graticule(GridSegments segments, double radius) {
    const Graticule graticule = globe_graticule(segments, radius);
    for (const std::vector<Point3>& meridian : graticule.meridians) {
        glBegin(GL_LINE_STRIP);
        for (const Point3& p : meridian) vertex(p);
        glEnd();
    }
    for (const std::vector<Point3>& parallel : graticule.parallels) {
        glBegin(GL_LINE_LOOP);
        for (const Point3& p : parallel) vertex(p);
        glEnd();
    }
}

}  // namespace

void draw_flat_plate(bool textured) {
    glBegin(GL_QUADS);
    for (const SurfaceVertex& v : flat_plate()) emit(v, textured);
    glEnd();
}

// Built at the first call and reused by later ones, since the surface depends on no grid.
void draw_globe_surface(bool textured) {
    static const std::vector<std::vector<SurfaceVertex>> strips = globe_surface();
    for (const std::vector<SurfaceVertex>& strip : strips) {
        glBegin(GL_QUAD_STRIP);
        for (const SurfaceVertex& v : strip) emit(v, textured);
        glEnd();
    }
}

bool world_grid_draws_texture(const Node& grid) {
    return grid.texture_id != 0 && !is_wire_geometry(grid.geometry);
}

void draw_world_grid(const Node& grid, const float* gl_matrix, unsigned texture) {
    const GridSegments segments = grid_draw_segments(grid);
    const bool lines_only = is_wire_geometry(grid.geometry);
    const bool globe = grid_is_globe(grid);
    const float r = colour_channel(grid.color_r), g = colour_channel(grid.color_g),
                b = colour_channel(grid.color_b), a = colour_channel(grid.color_a);

    glPushMatrix();
    glMultMatrixf(gl_matrix);
    glDisable(GL_LIGHTING);
    if (!lines_only) {
        if (texture != 0) {
            glEnable(GL_TEXTURE_2D);
            glBindTexture(GL_TEXTURE_2D, texture);
            // White keeps the texture's own colours under GL's default modulation, while the
            // grid's alpha still applies.
            glColor4f(1.0f, 1.0f, 1.0f, a);
        } else {
            glColor4f(r, g, b, a);
        }
        if (globe)
            draw_globe_surface(texture != 0);
        else
            draw_flat_plate(true);
        if (texture != 0) {
            glBindTexture(GL_TEXTURE_2D, 0);
            glDisable(GL_TEXTURE_2D);
        }
    }
    // With alpha 0.8 the lines get 0.4 over a surface and 0.8 alone. Over a surface they also take
    // a height or radius of their own, as lines at the surface's depth would show through in
    // patches.
    glColor4f(r, g, b, lines_only ? a : a * LATTICE_ALPHA_OVER_SURFACE);
    glLineWidth(1.0f);
    if (globe)
        draw_graticule(segments, lines_only ? 1.0 : GRATICULE_LIFT_RADIUS);
    else
        draw_flat_lattice(segments, lines_only ? 0.0 : FLAT_LATTICE_LIFT);
    glEnable(GL_LIGHTING);
    glPopMatrix();
}

}  // namespace solvane
