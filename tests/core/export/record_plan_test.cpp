/*
 * Checks how plan_recording turns a recording request into a list of frames, and how parse_orbit
 * reads an orbit given as text. The tests walk tables of cases: good plans are sampled at a few
 * frame indices, refused requests are matched by their exact error message, and orbit texts by the
 * motion or the empty result they give. They touch no disk and share no state, so their order does
 * not matter.
 */
#include "core/export/record_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/error.h"

namespace solvane {
namespace {

struct Expected {
    // Empty when the request has no channel animation, which is not the same as showing channel
    // frame 0.
    std::optional<std::int64_t> channel_frame;
    double azimuth_offset;
};

TEST(RecordPlan, FramesFollowTheChannelsTheSoundAndTheOrbit) {
    struct Case {
        const char* name;
        RecordRequest request;
        std::size_t frames;
        std::vector<std::pair<std::size_t, Expected>> checks;  // frame index, what it shows
    };
    // With sound, the expected channel frames fit floor(i * 4 / 20) for 5 channel frames over 2.0
    // s at 10 fps: frame 10 gives 2, and frame 19 gives 3.8, so 3. When channels and an orbit
    // differ in length, the longer one sets the frame count: 40 degrees in 0.4 s at 10 fps is 10
    // degrees a frame, so the offset reaches 40 at frame 4 and stays there through frame 7.
    const std::vector<Case> cases{
        {"channels at their own rate",
         {.fps = 30.0, .channel_frames = 4},
         4,
         {{0, {0, 0.0}}, {3, {3, 0.0}}}},
        {"channels synced to two seconds of sound",
         {.fps = 10.0, .channel_frames = 5, .audio_seconds = 2.0},
         20,
         {{0, {0, 0.0}}, {5, {1, 0.0}}, {10, {2, 0.0}}, {19, {3, 0.0}}}},
        {"an orbit alone: a full turn stops one step short of its start",
         {.fps = 4.0, .orbit = OrbitMotion{360.0, 1.0}},
         4,
         {{0, {std::nullopt, 0.0}}, {1, {std::nullopt, 90.0}}, {3, {std::nullopt, 270.0}}}},
        {"a backwards orbit",
         {.fps = 2.0, .orbit = OrbitMotion{-90.0, 1.0}},
         2,
         {{1, {std::nullopt, -45.0}}}},
        {"a longer orbit holds the channels' last frame",
         {.fps = 10.0, .channel_frames = 3, .orbit = OrbitMotion{60.0, 0.6}},
         6,
         {{2, {2, 20.0}}, {5, {2, 50.0}}}},
        {"longer channels hold the orbit's end",
         {.fps = 10.0, .channel_frames = 8, .orbit = OrbitMotion{40.0, 0.4}},
         8,
         {{3, {3, 30.0}}, {4, {4, 40.0}}, {7, {7, 40.0}}}},
        {"sound too short for one frame still gives one",
         {.fps = 30.0, .channel_frames = 3, .audio_seconds = 0.001},
         1,
         {{0, {0, 0.0}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<RecordFrame> frames = plan_recording(c.request);
        // A wrong count must end the test here, since the loop below indexes frames without a
        // bounds check.
        ASSERT_EQ(frames.size(), c.frames);
        for (const auto& [index, expected] : c.checks) {
            SCOPED_TRACE("frame " + std::to_string(index));
            EXPECT_EQ(frames[index].channel_frame, expected.channel_frame);
            EXPECT_DOUBLE_EQ(frames[index].azimuth_offset, expected.azimuth_offset);
        }
    }
}

TEST(RecordPlan, RequestsThatRecordNothingOrAreOutOfRangeSayWhy) {
    struct Case {
        const char* name;
        RecordRequest request;
        std::string message;
    };
    const std::vector<Case> cases{
        {"nothing",
         {},
         "Nothing to record: the scene has no channel animation and no orbit was asked for"},
        {"no rate",
         {.fps = 0.0, .channel_frames = 3},
         "The frame rate of a video must be above 0 and at most 240 fps"},
        {"too fast",
         {.fps = 500.0, .channel_frames = 3},
         "The frame rate of a video must be above 0 and at most 240 fps"},
        {"an orbit of no time",
         {.orbit = OrbitMotion{90.0, 0.0}},
         "An orbit must last more than 0 and at most 3600 seconds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            (void)plan_recording(c.request);
            // ADD_FAILURE lets the loop go on to the remaining cases, where FAIL would leave the
            // test.
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

TEST(RecordPlan, OrbitsAreReadFromDegreesAndSeconds) {
    struct Case {
        const char* text;
        std::optional<OrbitMotion> orbit;
    };
    // The upper limit of 3600 seconds is itself allowed and 3601 is not. A turn of 0 degrees is
    // refused, as are a third part after the seconds and inf, which common number parsers accept.
    const std::vector<Case> cases{
        {"360,10", OrbitMotion{360.0, 10.0}},
        {"-45.5,2.5", OrbitMotion{-45.5, 2.5}},
        {"720,3600", OrbitMotion{720.0, 3600.0}},
        {"360", std::nullopt},
        {"0,10", std::nullopt},
        {"360,0", std::nullopt},
        {"360,-1", std::nullopt},
        {"360,3601", std::nullopt},
        {"a,10", std::nullopt},
        {"360,10,1", std::nullopt},
        {"inf,10", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<OrbitMotion> orbit = parse_orbit(c.text);
        ASSERT_EQ(orbit.has_value(), c.orbit.has_value());
        // Both sides are empty here, which is a match with nothing left to compare.
        if (!orbit) continue;
        EXPECT_DOUBLE_EQ(orbit->degrees, c.orbit->degrees);
        EXPECT_DOUBLE_EQ(orbit->seconds, c.orbit->seconds);
    }
}

}  // namespace
}  // namespace solvane
