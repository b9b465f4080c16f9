#pragma once

#include <cstddef>

namespace solvane {

// How the last frames drew the nodes; for diagnostics and tests.
struct FrameStats {
    int immediate_frames = 0;            // drawn node by node with culling
    int compiled_frames = 0;             // compiled into the retained list, then replayed
    int replayed_frames = 0;             // the retained list called as it was
    int interactive_frames = 0;          // drawn cheaply while the view moved
    int composited_frames = 0;           // drawn over the settled frame, the scene left alone
    int sliced_frames = 0;               // full frames begun a slice at a time
    int sliced_frames_dropped = 0;       // of those, dropped before they were whole
    int frame_slices = 0;                // slices drawn, of every sliced frame
    std::size_t last_drawn = 0;          // nodes drawn by the last immediate or compiling pass
    std::size_t last_dynamic_drawn = 0;  // animated nodes drawn over the last retained list
    std::size_t last_lists_called = 0;   // retained lists the last replay found in view
    std::size_t last_point_nodes = 0;    // nodes the last interactive frame drew as points
    std::size_t last_coarse_nodes = 0;   // and with coarse shapes
    std::size_t last_overlay_units_left_out = 0;  // runs of overlays over its budget
    std::size_t last_runs_skipped = 0;  // runs of rows it passed over, out of view or empty
    std::size_t last_pick_drawn = 0;    // nodes the last pick pass drew (links and grids aside)
    std::size_t last_pick_links = 0;    // lines and link glyphs the last pick pass drew
    std::size_t last_tags_painted = 0;  // labels the last frame painted, every eye together
};

}  // namespace solvane
