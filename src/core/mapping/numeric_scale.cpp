/*
 * Places numbers between 0 and 1 for a colour or size scale and picks the ticks of its legend. The
 * constructor settles the limits first, then the sorted sample for quantiles, the transformed
 * limits and last the centre, since each step uses the ones before it. A single value goes through
 * transformed, spread and centred; positions gives the same treatment to a whole column but ranks
 * quantiles in one pass. Ticks are placed with position too, so they line up with the mapped
 * values.
 */
#include "core/mapping/numeric_scale.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "core/base/error.h"

namespace solvane {

namespace {

// Keeps the order of values across zero: -9 becomes -3 and 9 becomes 3.
double signed_sqrt(double value) {
    return std::copysign(std::sqrt(std::abs(value)), value);
}

// A step of 1, 2 or 5 times a power of ten that cuts `span` into about `wanted` pieces.
double nice_step(double span, int wanted) {
    // For a span of 97 and 5 pieces, raw is 19.4, the magnitude 10 and the fraction 1.94, which
    // rounds to 2 and gives a step of 20.
    const double raw = span / std::max(1, wanted);
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double fraction = raw / magnitude;
    const double nice = fraction < 1.5 ? 1.0 : fraction < 3.5 ? 2.0 : fraction < 7.5 ? 5.0 : 10.0;
    return nice * magnitude;
}

std::vector<double> linear_ticks(double lower, double upper, int wanted) {
    std::vector<double> values;
    if (!(upper > lower)) return {lower};
    const double step = nice_step(upper - lower, wanted);
    // A span too large for a double gives a step that is not finite; the two limits then serve as
    // ticks.
    if (!(step > 0.0) || !std::isfinite(step)) return {lower, upper};
    // The small slack keeps a lower limit that is itself a multiple of the step when the division
    // lands just above a whole number.
    const double first = std::ceil(lower / step - 1e-9) * step;
    // Each tick is computed from the first one and the count so far, so rounding errors do not add
    // up. The cap of 50 bounds the loop.
    for (double v = first; v <= upper + step * 1e-9 && values.size() < 50;
         v = first + step * static_cast<double>(values.size())) {
        // A tick that should be zero can come out as a tiny remainder, which would give an odd
        // label.
        values.push_back(std::abs(v) < step * 1e-9 ? 0.0 : v);
    }
    return values;
}

std::vector<double> log_ticks(double lower, double upper, int wanted) {
    std::vector<double> values;
    const int first = static_cast<int>(std::ceil(std::log10(lower) - 1e-9));
    const int last = static_cast<int>(std::floor(std::log10(upper) + 1e-9));
    const int decades = last - first + 1;
    // Division rounded up, to thin out wide ranges: 1 to 1e9 spans 10 powers, so with 5 wanted
    // every second one is kept, from 1 to 1e8.
    const int every = std::max(1, (decades + wanted - 1) / std::max(1, wanted));
    for (int e = first; e <= last; e += every) values.push_back(std::pow(10.0, e));
    if (values.size() >= 2) return values;
    // Less than a decade or two: the 1-2-5 steps of each decade inside the limits.
    values.clear();
    // Starts one decade early because the lower limit may lie inside it. From 3 to 40 the only
    // power of ten is 10, while this loop finds 5, 10 and 20.
    for (int e = first - 1; e <= last; ++e)
        for (const double m : {1.0, 2.0, 5.0}) {
            const double v = m * std::pow(10.0, e);
            if (v >= lower * (1 - 1e-9) && v <= upper * (1 + 1e-9)) values.push_back(v);
        }
    return values.size() >= 2 ? values : linear_ticks(lower, upper, wanted);
}

}  // namespace

// The values must hold no NaN, which minmax_element and sort cannot order.
NumericScale::NumericScale(const MappingSettings& settings, std::span<const double> values,
                           const std::string& name)
    : transform_(settings.transform) {
    const bool log = transform_ == ScaleTransform::Log;
    if (log) {
        const auto bad =
            std::count_if(values.begin(), values.end(), [](double v) { return !(v > 0.0); });
        if (bad > 0)
            throw Error("Cannot use a log scale on \"" + name + "\": " + std::to_string(bad) +
                        " node(s) hold zero or a negative value.");
    }
    double lo = 0.0, hi = 0.0;
    if (!values.empty()) {
        const auto [min, max] = std::minmax_element(values.begin(), values.end());
        lo = *min;
        hi = *max;
    } else if (log) {
        lo = hi = 1.0;
    }
    lower_ = settings.lower.value_or(lo);
    upper_ = settings.upper.value_or(hi);
    // A single given limit that lies beyond the data pulls the other one along: data from 0 to 10
    // with a lower limit of 20 gives 20 to 20. Only two given limits can be in the wrong order and
    // fail below.
    if (settings.lower && !settings.upper && upper_ < lower_) upper_ = lower_;
    if (settings.upper && !settings.lower && lower_ > upper_) lower_ = upper_;
    if (!std::isfinite(lower_) || !std::isfinite(upper_))
        throw Error("The limits of \"" + name + "\" must be finite numbers.");
    if (lower_ > upper_)
        throw Error("The lower limit of \"" + name + "\" (" + format_value(lower_) +
                    ") is above its upper limit (" + format_value(upper_) + ").");
    if (log && !(lower_ > 0.0))
        throw Error("Cannot use a log scale on \"" + name + "\": its lower limit (" +
                    format_value(lower_) + ") is not above zero.");

    // Must be filled before transformed is called, as its quantile branch reads this list. Values
    // beyond the limits are clamped and so tie with the limit.
    if (transform_ == ScaleTransform::Quantile) {
        sorted_.reserve(values.size());
        for (const double v : values) sorted_.push_back(std::clamp(v, lower_, upper_));
        std::sort(sorted_.begin(), sorted_.end());
    }
    low_ = transformed(lower_);
    high_ = transformed(upper_);
    if (settings.centre) {
        if (!std::isfinite(*settings.centre))
            throw Error("The centre of \"" + name + "\" must be a finite number.");
        if (log && !(*settings.centre > 0.0))
            throw Error("Cannot use a log scale on \"" + name + "\": its centre (" +
                        format_value(*settings.centre) + ") is not above zero.");
        // The centre is kept as a fraction of the transformed range, not as a value: 2 on a linear
        // scale from 0 to 10 becomes 0.2. That needs low_ and high_ to be set already.
        centre_ = spread(*settings.centre);
    } else if (is_diverging(settings.palette)) {
        centre_ = 0.5;
    }
}

double NumericScale::transformed(double value) const {
    switch (transform_) {
        case ScaleTransform::Linear:
            return value;
        case ScaleTransform::Log:
            return std::log10(value);
        case ScaleTransform::Sqrt:
            return signed_sqrt(value);
        case ScaleTransform::Quantile:
            break;
    }
    if (sorted_.empty()) return 0.5;
    if (sorted_.size() == 1) return 0.5;
    // The middle of the value's run of equal values, so that ties share one place.
    const double clamped = std::clamp(value, lower_, upper_);
    // "below" counts the smaller values and "through" the smaller or equal ones. In 1, 2, 2, 5 the
    // value 2 has 1 and 3, so rank 1.5 and position 0.5. A value not in the list, such as 3, falls
    // between its neighbours at rank 2.5.
    const auto below = std::lower_bound(sorted_.begin(), sorted_.end(), clamped) - sorted_.begin();
    const auto through =
        std::upper_bound(sorted_.begin(), sorted_.end(), clamped) - sorted_.begin();
    const double rank = through > below ? (static_cast<double>(below + through) - 1.0) / 2.0
                                        : static_cast<double>(below) - 0.5;
    return std::clamp(rank / static_cast<double>(sorted_.size() - 1), 0.0, 1.0);
}

double NumericScale::spread(double value) const {
    // The logarithm is not defined here, so such a value goes to the low end.
    if (transform_ == ScaleTransform::Log && !(value > 0.0)) return 0.0;
    const double t = transformed(std::clamp(value, lower_, upper_));
    // A quantile is already a fraction from 0 to 1; rescaling it by low_ and high_ would distort
    // it.
    if (transform_ == ScaleTransform::Quantile) return t;
    // Equal limits leave no range to divide by, so every value sits in the middle.
    if (!(high_ > low_)) return 0.5;
    return std::clamp((t - low_) / (high_ - low_), 0.0, 1.0);
}

double NumericScale::position(double value) const {
    return centred(spread(value));
}

// The result keeps the order and length of the input, with NaN where the input is not finite.
// Quantile ranks come from the values passed here, not from sorted_, so they agree with position
// only when the constructor was given the same finite values.
std::vector<double> NumericScale::positions(std::span<const double> values) const {
    std::vector<double> out(values.size(), std::numeric_limits<double>::quiet_NaN());
    if (transform_ != ScaleTransform::Quantile) {
        for (std::size_t i = 0; i < values.size(); ++i)
            if (std::isfinite(values[i])) out[i] = position(values[i]);
        return out;
    }
    std::vector<std::pair<double, std::uint32_t>> ranked;
    ranked.reserve(values.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        if (std::isfinite(values[i]))
            ranked.emplace_back(std::clamp(values[i], lower_, upper_),
                                static_cast<std::uint32_t>(i));
    std::sort(ranked.begin(), ranked.end());
    const double last = static_cast<double>(ranked.size() > 1 ? ranked.size() - 1 : 1);
    for (std::size_t run = 0; run < ranked.size();) {
        std::size_t end = run + 1;
        while (end < ranked.size() && ranked[end].first == ranked[run].first) ++end;
        // The middle rank of the run from run to end - 1, scaled to 0 to 1: for run 1 and end 3
        // among four values that is 1.5 / 3 = 0.5. A lone value goes in the middle.
        const double s =
            ranked.size() > 1 ? (static_cast<double>(run + end) - 1.0) / 2.0 / last : 0.5;
        for (std::size_t k = run; k < end; ++k) out[ranked[k].second] = centred(s);
        run = end;
    }
    return out;
}

// Stretches the two sides of the centre separately so that the centre lands on 0.5. With a centre
// of 0.2, 0.1 becomes 0.25 and 0.6 becomes 0.75. The tests on c avoid a division by zero when the
// centre sits on a limit.
double NumericScale::centred(double s) const {
    if (!centre_) return s;
    const double c = *centre_;
    if (s <= c) return c > 0.0 ? 0.5 * s / c : 0.5;
    return c < 1.0 ? 0.5 + 0.5 * (s - c) / (1.0 - c) : 0.5;
}

std::vector<LegendTick> NumericScale::ticks(int wanted) const {
    std::vector<double> values;
    switch (transform_) {
        case ScaleTransform::Log:
            values = log_ticks(lower_, upper_, wanted);
            break;
        case ScaleTransform::Quantile:
            // The quartiles: a quantile bar reads in ranks, so round values would crowd.
            if (!sorted_.empty())
                for (int q = 0; q <= 4; ++q)
                    values.push_back(sorted_[static_cast<std::size_t>(
                        std::lround(q / 4.0 * static_cast<double>(sorted_.size() - 1)))]);
            // Repeated values can make neighbouring quartiles equal; the list is in order, so
            // unique leaves one tick for each.
            values.erase(std::unique(values.begin(), values.end()), values.end());
            break;
        default:
            values = linear_ticks(lower_, upper_, wanted);
            break;
    }
    std::vector<LegendTick> ticks;
    ticks.reserve(values.size());
    for (const double v : values) ticks.push_back({position(v), v, format_value(v)});
    return ticks;
}

}  // namespace solvane
