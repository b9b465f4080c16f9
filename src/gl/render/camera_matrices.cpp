/*
 * Builds a frame's projection and modelview on GL's own matrix stacks and reads them back as
 * row-major matrices. read_camera_matrices returns whatever is loaded at that moment, so
 * load_eye_matrices has to run before it on the same context.
 */
#include "gl/render/camera_matrices.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>

namespace solvane {

namespace {

std::optional<RowMatrix4> read_matrix(GLenum which) {
    GLdouble m[16];
    glGetDoublev(which, m);
    // An error still pending from an earlier GL call also ends here.
    if (glGetError() != GL_NO_ERROR) return std::nullopt;
    RowMatrix4 row_major{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            // GL stores column by column: the x translation, row 0 and column 3, is m[12] and
            // lands at index 3.
            row_major[r * 4 + c] = m[c * 4 + r];
            if (!std::isfinite(row_major[r * 4 + c])) return std::nullopt;
        }
    return row_major;
}

void look_at(const CameraRig& rig) {
    const Point3 eye = eye_position(rig);
    gluLookAt(eye[0], eye[1], eye[2], rig.target[0], rig.target[1], rig.target[2], 0.0, 0.0, 1.0);
}

}  // namespace

Mat4 as_matrix(const RowMatrix4& row_major) {
    return Eigen::Map<const Eigen::Matrix<double, 4, 4, Eigen::RowMajor>>(row_major.data());
}

Mat4 clip_from_world(const CameraMatrices& matrices) {
    return as_matrix(matrices.projection) * as_matrix(matrices.modelview);
}

void load_eye_matrices(const CameraRig& rig, double separation_pct, int width, int height,
                       std::optional<bool> left_eye) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    double offset = 0.0;
    if (left_eye) {
        const StereoEye eye = stereo_eye(rig, separation_pct, *left_eye, width, height);
        glFrustum(eye.left, eye.right, eye.bottom, eye.top, CAMERA_NEAR, CAMERA_FAR);
        offset = eye.offset;
    } else {
        // A height of 0 counts as 1, which avoids a division by zero.
        gluPerspective(CAMERA_FOV_Y, double(width) / std::max(height, 1), CAMERA_NEAR, CAMERA_FAR);
    }
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Issued before look_at, the shift acts in eye space, along the camera's own x axis whichever
    // way it looks.
    if (offset != 0.0) glTranslated(-offset, 0.0, 0.0);
    look_at(rig);
}

std::optional<CameraMatrices> read_camera_matrices() {
    auto projection = read_matrix(GL_PROJECTION_MATRIX);
    auto modelview = read_matrix(GL_MODELVIEW_MATRIX);
    if (!projection || !modelview) return std::nullopt;
    return CameraMatrices{*projection, *modelview};
}

}  // namespace solvane
