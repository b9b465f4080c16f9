#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace solvane {

class RenderPass;
struct FrameContext;

// How a full frame too large for one turn of the event loop is cut.
struct FrameSlicing {
    // What one slice may hold the event loop for, in milliseconds.
    double budget_ms = 30.0;
    // A fixed number of units per slice instead of what the budget holds: tests cut small
    // frames with it.
    std::optional<std::size_t> units_per_slice;
};

// The scene's passes drawing one full frame a slice at a time: the units of work of every pass in
// drawing order, and how far the frame has come. Each slice measures what it cost, rasterising
// included, so that the next one holds about the budget. Every call needs the frame's context
// current, with the target the frame is drawn into bound.
class FrameSlicer {
  public:
    // Readies every pass for the frame; what an earlier frame left undone is forgotten.
    void start(std::span<const std::unique_ptr<RenderPass>> passes, const FrameContext& frame);
    // Draws the next slice; true when it was the last and the frame is whole. `spent_ms` is what
    // the turn of the event loop has taken already: the slice takes the rest of the budget.
    bool draw_slice(const FrameContext& frame, const FrameSlicing& slicing, double spent_ms = 0.0);
    void reset();

    [[nodiscard]] bool active() const { return !passes_.empty(); }
    // How much of the frame is drawn, 0 to 100.
    [[nodiscard]] int percent() const;
    // What the slices of the frame took together, in milliseconds.
    [[nodiscard]] double spent_ms() const { return spent_ms_; }
    [[nodiscard]] int slices() const { return slices_; }

  private:
    // The passes whose units are all drawn are ended.
    void end_finished_passes(const FrameContext& frame);

    std::vector<RenderPass*> passes_;
    std::vector<std::size_t> units_;  // per pass
    std::size_t pass_ = 0;            // the pass drawing now
    std::size_t unit_ = 0;            // its next unit
    std::size_t done_units_ = 0;
    std::size_t total_units_ = 0;
    double spent_ms_ = 0.0;
    int slices_ = 0;
    // Learnt from the slices drawn so far, the frames before included; none before the first.
    std::optional<double> ms_per_unit_;
};

}  // namespace solvane
