#pragma once

#include "core/records/node.h"
#include "core/spatial/scene.h"
#include "gl/document/scene_document.h"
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

// The document a benchmark's view shows, made before the view and gone after it.
struct WithDocument {
    SceneDocument document;
};

// A VIEW_WIDTH × VIEW_HEIGHT view with its GL context, never shown; frames without the
// readback and composition of a grab. Fast Interaction is off: every frame is a full one.
class BenchViewport : private WithApplication, public WithDocument, public Viewport {
  public:
    BenchViewport();
    void frame();
    // A copy of the shared scene, framed as after loading a file.
    void load(int nodes);
    // The same with every glyph a sphere.
    void load_spheres(int nodes);
    // Hands these records over as a new scene, framed as after loading a file.
    void show(NodeList nodes) { document.replace(std::move(nodes)); }
    // A change of one record's look (or placement) through the document, as an edit makes it:
    // the next frame draws the scene anew instead of replaying it.
    void touch() { change(EditKind::Look); }
    void invalidate() { change(EditKind::Placement); }
    [[nodiscard]] Scene& scene() { return *document.scene(); }

  private:
    void change(EditKind kind);
};

}  // namespace solvane::bench
