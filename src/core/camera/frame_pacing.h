#pragma once

#include <cstddef>
#include <optional>

namespace solvane {

// While the view moves, a frame that would take longer than the budget is drawn as a cheaper
// interactive picture; once the camera has been still for the settle time, the full picture
// follows. Times are milliseconds on one clock.
inline constexpr double INTERACTIVE_BUDGET_MS = 100.0;
inline constexpr double INTERACTIVE_SETTLE_MS = 200.0;
// What a full frame costs per drawn node on the software rasteriser, until one was measured:
// enough to tell whether a new scene's first frame will fit the budget.
inline constexpr double ASSUMED_FULL_FRAME_MS_PER_NODE = 0.015;

// Decides, frame by frame, between the interactive and the full picture.
class FramePacing {
  public:
    // The longest full frame that is still drawn while moving.
    void set_budget_ms(double budget) { budget_ms_ = budget; }
    [[nodiscard]] double budget_ms() const { return budget_ms_; }

    // A new scene of this many drawable nodes: its first frame is interactive when its
    // estimated cost is over the budget, so that something is on screen before the full frame.
    void scene_changed(std::size_t drawable_nodes);
    // The camera moved, or something repaints continuously.
    void motion(double now_ms) { last_motion_ms_ = now_ms; }

    // Whether the frame starting now is drawn interactive. `full_required` (screenshots,
    // exports, Fast Interaction switched off) always gets the full picture.
    [[nodiscard]] bool interactive_now(double now_ms, bool full_required) const;
    // What a frame drew and took: full frames teach the cost, interactive ones owe a full one.
    void frame_drawn(bool interactive, double took_ms, std::size_t drawn_nodes);
    // A full frame is being drawn in slices: nothing is owed any more, and what it costs is
    // learnt once it is whole (`frame_drawn`), not from the slice that started it.
    void full_frame_started();
    // What the next full frame is expected to take: the last one's cost, or an estimate for a
    // new scene.
    [[nodiscard]] double expected_full_frame_ms() const { return full_frame_ms_; }

    // How long until the full frame owed after interactive ones is due; nothing when none is.
    [[nodiscard]] std::optional<double> settle_in(double now_ms) const;

  private:
    [[nodiscard]] bool full_frame_slow() const { return full_frame_ms_ > budget_ms_; }

    double budget_ms_ = INTERACTIVE_BUDGET_MS;
    double full_frame_ms_ = 0.0;
    double ms_per_node_ = ASSUMED_FULL_FRAME_MS_PER_NODE;
    std::optional<double> last_motion_ms_;
    bool first_frame_ = false;  // of a new scene
    bool full_owed_ = false;
};

}  // namespace solvane
