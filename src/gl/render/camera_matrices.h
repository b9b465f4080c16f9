#pragma once

#include <optional>

#include "core/camera/orbit_camera.h"
#include "core/spatial/topology.h"

namespace solvane {

struct CameraMatrices {
    RowMatrix4 projection, modelview;
};

[[nodiscard]] Mat4 as_matrix(const RowMatrix4& row_major);
// Projection × modelview: world points to clip coordinates.
[[nodiscard]] Mat4 clip_from_world(const CameraMatrices& matrices);

// Loads the projection and modelview of a frame seen from the rig: the whole view, or one eye of
// a stereo pair of the given separation. Sizes are logical pixels of what is drawn.
void load_eye_matrices(const CameraRig& rig, double separation_pct, int width, int height,
                       std::optional<bool> left_eye);

// The loaded matrices, read back; nothing when GL reports an error or they are not finite.
[[nodiscard]] std::optional<CameraMatrices> read_camera_matrices();

}  // namespace solvane
