#pragma once

#include "core/records/node.h"
#include "gl/view/viewport.h"

namespace solvane::bench {

inline constexpr int VIEW_WIDTH = 1280;
inline constexpr int VIEW_HEIGHT = 800;

// The records of the shared synthetic scene, read once per process.
[[nodiscard]] const NodeList& scene_records(int nodes);

// A copy of the records with every glyph a sphere: the shared scene shape for shape against a
// scene of one shape, whichever generator made it.
[[nodiscard]] NodeList spheres_only(const NodeList& records);

// Widgets need the application object before their first base constructor runs.
struct WithApplication {
    WithApplication();
};

// A VIEW_WIDTH × VIEW_HEIGHT view with its GL context, never shown; frames without the
// readback and composition of a grab. Fast Interaction is off: every frame is a full one.
class BenchViewport : private WithApplication, public Viewport {
  public:
    BenchViewport();
    void frame();
    // A copy of the shared scene, framed as after loading a file.
    void load(int nodes);
    // The same with every glyph a sphere.
    void load_spheres(int nodes);
};

}  // namespace solvane::bench
