#include "gl/render/frame_slicer.h"

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "gl/render/render_pass.h"

namespace solvane {

namespace {

// The share of a slice's budget spent handing work to GL; the rest is left for the rasteriser
// to finish what was handed over last.
constexpr double SUBMIT_SHARE = 0.75;
// A software rasteriser defers its work until flushed: flushing this often lets it draw while
// the next units are handed over, so that the time handing over tells what the slice costs.
constexpr double FLUSH_EVERY_MS = 5.0;

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

void FrameSlicer::start(std::span<const std::unique_ptr<RenderPass>> passes,
                        const FrameContext& frame) {
    reset();
    for (const auto& pass : passes) {
        passes_.push_back(pass.get());
        units_.push_back(pass->begin_slices(frame));
        total_units_ += units_.back();
    }
}

void FrameSlicer::reset() {
    passes_.clear();
    units_.clear();
    pass_ = unit_ = done_units_ = total_units_ = 0;
    spent_ms_ = 0.0;
    slices_ = 0;
}

int FrameSlicer::percent() const {
    if (total_units_ == 0) return pass_ >= passes_.size() ? 100 : 0;
    return static_cast<int>(100 * done_units_ / total_units_);
}

void FrameSlicer::end_finished_passes(const FrameContext& frame) {
    while (pass_ < passes_.size() && unit_ >= units_[pass_]) {
        passes_[pass_]->end_slices(frame);
        ++pass_;
        unit_ = 0;
    }
}

bool FrameSlicer::draw_slice(const FrameContext& frame, const FrameSlicing& slicing,
                             double spent_ms) {
    const Clock::time_point start = Clock::now();
    // At least a unit is drawn, so that every slice brings the frame on.
    const double budget = std::max(0.0, slicing.budget_ms - spent_ms);
    std::size_t cap = slicing.units_per_slice.value_or(total_units_);
    if (!slicing.units_per_slice && ms_per_unit_ && *ms_per_unit_ > 0.0)
        cap = static_cast<std::size_t>(std::max(1.0, budget / *ms_per_unit_));
    cap = std::max<std::size_t>(cap, 1);
    std::size_t drawn = 0;
    double flushed_at = 0.0;
    end_finished_passes(frame);
    while (pass_ < passes_.size() && drawn < cap) {
        passes_[pass_]->draw_slice(frame, unit_, unit_ + 1);
        ++unit_;
        ++drawn;
        ++done_units_;
        end_finished_passes(frame);
        if (slicing.units_per_slice) continue;
        const double spent = ms_since(start);
        if (spent >= SUBMIT_SHARE * budget) break;
        if (spent - flushed_at >= FLUSH_EVERY_MS) {
            glFlush();
            flushed_at = spent;
        }
    }
    // The rasteriser goes on with what was handed over while the event loop turns; a software
    // one takes no more while it is behind, so the time handing over is what the slice costs.
    glFlush();
    const double took = ms_since(start);
    spent_ms_ += took;
    ++slices_;
    if (drawn > 0 && !slicing.units_per_slice) ms_per_unit_ = took / static_cast<double>(drawn);
    return pass_ >= passes_.size();
}

}  // namespace solvane
