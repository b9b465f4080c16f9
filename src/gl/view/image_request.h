#pragma once

#include <functional>
#include <optional>

#include "core/camera/orbit_camera.h"

namespace solvane {

// The largest side of an exported image, in pixels.
inline constexpr int MAX_IMAGE_SIDE = 16384;
// The side of the off-screen tiles a large image is drawn in, unless a request asks for less.
inline constexpr int IMAGE_TILE_SIDE = 4096;

// An image of the view drawn off screen at a size of its own: what it shows and how.
struct ImageRequest {
    int width = 1280;
    int height = 800;
    std::optional<CameraRig> camera{};  // the view's live camera when absent
    bool transparent = false;           // background alpha 0
    bool grid_and_axes = true;          // the reference grid and the axes
    double text_scale = 1.0;            // labels' size against the view's
    std::optional<double> dpi{};        // written into the image; 96 when absent
    int max_tile = IMAGE_TILE_SIDE;     // the largest tile side drawn at once
    // Each tile its own part of the frustum, as past the driver's largest viewport, even within
    // it: the two ways of tiling can then be compared on any driver.
    bool frustum_tiles = false;
};

// Told the fraction of tiles drawn (0 to 1) after each; returning false cancels.
using ImageProgress = std::function<bool(double done)>;

// Throws an Error saying what is wrong with a request: a side out of range, a text scale or a
// resolution that is not a positive number.
void check_image_request(const ImageRequest& request);

}  // namespace solvane
