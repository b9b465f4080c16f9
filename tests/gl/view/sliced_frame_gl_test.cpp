// A full frame too large for one turn of the event loop is drawn a slice at a time; what it shows
// once whole must be the frame drawn at once, pixel for pixel, however input cut into it.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QSignalSpy>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "support/frame_compare.h"
#include "support/temp_dir.h"
#include "support/viewport_fixture.h"

namespace solvane {
namespace {

using test::differing_pixels;
using test::make_node;

// 1,500 glyphs (four runs of the retained lists with their parents), two runs of links, two of
// Plot parents and one of Surface parents.
constexpr int COLUMNS = 50, ROWS = 30, GLYPHS = COLUMNS * ROWS;
constexpr int LINKS = 600, SURFACES = 5;

class SlicedFrameTest : public test::ViewportTest {
  protected:
    void SetUp() override {
        ViewportTest::SetUp();
        // One unit of work per slice: the grid, the axes, each run of nodes, the overlays.
        view.set_frame_slicing({.budget_ms = 0.0, .units_per_slice = 1});
        // Whole frames only, however slow they turn out.
        reference.set_display(DisplayToggle::FastInteraction, false);
        reference.set_interactive_budget_ms(std::numeric_limits<double>::infinity());
        reference.set_document(&document);
    }

    // Overlapping glyphs at interleaved depths, some translucent, so that a slice drawn out of
    // order or with another state would show; every five of them the children of a Plot parent,
    // links across the lot, and a few Surface parents with lattices of their own.
    void load_scene() {
        NodeList list;
        const std::int64_t shapes[] = {GEO_CUBE, GEO_SPHERE, GEO_POINT, GEO_TORUS};
        std::int64_t next_id = GLYPHS + 1;
        std::int64_t plot = 0;
        for (int row = 0; row < ROWS; ++row)
            for (int col = 0; col < COLUMNS; ++col) {
                const int k = row * COLUMNS + col;
                if (k % 5 == 0) {
                    plot = next_id++;
                    list.push_back(parent(plot, TOPO_PLOT));
                }
                NodePtr n =
                    make_node(k + 1, {(k % 7) * 1.5 - 4.0, col * 2.0 - 49.0, row * 2.0 - 29.0},
                              shapes[k % 4], {(k * 37) % 256, (k * 91) % 256, (k * 53) % 256});
                n->scale_x = n->scale_y = n->scale_z = 1.6;
                if (k % 3 == 0) n->color_a = 150;
                n->parent_id = plot;
                n->branch_level = 1;
                list.push_back(n);
            }
        for (int s = 0; s < SURFACES; ++s) {
            NodePtr surface = parent(next_id++, TOPO_SURFACE);
            surface->rotation_mode = ROTATION_MODE_EULER_XYZ;
            surface->rotate_y = surface->rotate_z = 90.0;
            list.push_back(surface);
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 3; ++x) {
                    NodePtr n = make_node(next_id++, {-45.0 + 18 * s + 6 * x, -20.0 + 6 * y, 5.0},
                                          GEO_CUBE, {200, 20 * s, 40 * y});
                    n->parent_id = surface->id;
                    n->branch_level = 1;
                    list.push_back(n);
                }
        }
        for (int k = 0; k < LINKS; ++k)
            list.push_back(test::make_link(
                next_id++, 1 + (k * 7) % GLYPHS, 1 + (k * 13 + 5) % GLYPHS,
                k % 2 == 0 ? GEO_LINE : GEO_CYLINDER, 0.2, {(k * 11) % 256, 255, (k * 29) % 256}));
        load(std::move(list));
    }

    // An invisible parent of unit scale at the origin: its children place where they say.
    static NodePtr parent(std::int64_t id, std::int64_t topology) {
        NodePtr n = make_node(id, {0, 0, 0}, GEO_CUBE);
        n->color_a = 0;
        n->topo = topology;
        n->ratio = 0.1;
        return n;
    }

    // Lets the event loop draw the remaining slices; how many turns it took.
    int finish_slices() {
        int turns = 0;
        while (view.drawing_full_frame() && turns < 100000) {
            QCoreApplication::processEvents();
            ++turns;
        }
        EXPECT_FALSE(view.drawing_full_frame()) << "the frame never became whole";
        return turns;
    }

    // The frame drawn at once, nothing kept or sliced, for the view as it is now: by a second
    // view of the document, so that the first one's lists are left as its frames made them.
    QImage one_shot() {
        reference.resize(view.size());
        for (DisplayToggle toggle :
             {DisplayToggle::Axes, DisplayToggle::Grid, DisplayToggle::Hidden})
            reference.set_display(toggle, view.settings().*toggled_field(toggle));
        const CameraRig& rig = view.view_camera().live();
        reference.view_camera().set(rig.azimuth, rig.elevation, rig.distance, rig.target);
        reference.set_setting(&ViewSettings::keep_settled_frame, false);
        return reference.grabFramebuffer();
    }

    // A sliced full frame from start to end: the picture once whole.
    QImage sliced_frame() {
        const int slices = view.frame_stats().frame_slices;
        (void)frame();
        EXPECT_TRUE(view.drawing_full_frame()) << "the frame was not sliced";
        finish_slices();
        // Grid, axes, four runs of nodes and five of overlays, one each.
        EXPECT_GE(view.frame_stats().frame_slices - slices, 11);
        return frame();
    }

    Viewport reference;
};

struct DrawingCase {
    std::string name;
    std::function<void(Viewport&)> before;  // what the frame follows
    int FrameStats::*drawn_as;              // how the node pass drew it
};

TEST_F(SlicedFrameTest, ASlicedFullFrameEqualsTheFrameDrawnAtOnce) {
    // The camera moves between frames so that each is a full one; the node pass draws the first
    // frame of a scene directly, compiles the second into lists and replays them from the third.
    const std::vector<DrawingCase> cases = {
        {"drawn directly", [](Viewport&) {}, &FrameStats::immediate_frames},
        {"compiled into lists",
         [](Viewport& v) {
             v.view_camera().set(10.0, 5.0, 110.0, Point3{0, 0, 0});
         },
         &FrameStats::compiled_frames},
        {"replayed from lists",
         [](Viewport& v) {
             v.view_camera().set(-10.0, -5.0, 95.0, Point3{0, 2, 0});
         },
         &FrameStats::replayed_frames},
        {"with axes, grid and hidden nodes shown",
         [](Viewport& v) {
             v.set_display(DisplayToggle::Axes, true);
             v.set_display(DisplayToggle::Grid, true);
             v.set_display(DisplayToggle::Hidden, true);
         },
         &FrameStats::immediate_frames},
    };
    load_scene();
    edit({nodes->at(10), nodes->at(700)}, [](Node& n) { n.hide = 1; });
    for (const DrawingCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.before(view);
        QSignalSpy progress(&view, &Viewport::fullFrameProgress);
        const int drawn_as = view.frame_stats().*c.drawn_as;
        const QImage sliced = sliced_frame();
        EXPECT_EQ(view.frame_stats().*c.drawn_as, drawn_as + 1);
        // Progress only grows while the frame is drawn, and ends at 100.
        ASSERT_GE(progress.count(), 2);
        for (int k = 1; k < progress.count(); ++k)
            EXPECT_GT(progress.at(k).at(0).toInt(), progress.at(k - 1).at(0).toInt());
        EXPECT_LT(progress.first().at(0).toInt(), 100);
        EXPECT_EQ(progress.last().at(0).toInt(), 100);
        EXPECT_EQ(differing_pixels(sliced, one_shot()), 0);
    }
    EXPECT_EQ(view.frame_stats().sliced_frames_dropped, 0);
}

TEST_F(SlicedFrameTest, ThePictureBeforeStaysOnScreenUntilTheNewOneIsWhole) {
    load_scene();
    const QImage before = sliced_frame();
    edit(*nodes, [](Node& n) { n.color_g = 255 - n.color_g; });
    const QImage while_drawn = frame();
    EXPECT_TRUE(view.drawing_full_frame());
    EXPECT_EQ(differing_pixels(while_drawn, before), 0);
    finish_slices();
    const QImage after = frame();
    EXPECT_GT(differing_pixels(after, before), 1000) << "the edit shows nothing";
    EXPECT_EQ(differing_pixels(after, one_shot()), 0);
}

struct InputCase {
    std::string name;
    std::function<void(test::ViewportTest&)> input;
    bool drops;  // input drops the frame at once; a change of the scene at its next slice
};

class InputDuringSlicesTest : public SlicedFrameTest {
  public:
    void wheel_step() { wheel(120); }
    void press_key() {
        QKeyEvent event(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
        QApplication::sendEvent(&view, &event);
    }
    void click_background() {
        press({5, 5});
        release({5, 5});
    }
    void recolour() {
        edit({nodes->at(800)}, [](Node& n) { n.color_r = 255; });
    }
    void grow() { view.resize(420, 310); }
};

TEST_F(InputDuringSlicesTest, InputRestartsTheFrameAndTheFinalPictureIsExact) {
    const auto self = [this](void (InputDuringSlicesTest::*f)()) {
        return [this, f](test::ViewportTest&) { (this->*f)(); };
    };
    const std::vector<InputCase> cases = {
        {"a wheel step", self(&InputDuringSlicesTest::wheel_step), true},
        {"a key press", self(&InputDuringSlicesTest::press_key), true},
        {"a click on the background", self(&InputDuringSlicesTest::click_background), true},
        // A view never shown has its resize event when it is shown: its next frame sees the size.
        {"a resize", self(&InputDuringSlicesTest::grow), false},
        {"an edit of the scene", self(&InputDuringSlicesTest::recolour), false},
    };
    for (const InputCase& c : cases) {
        SCOPED_TRACE(c.name);
        view.resize(400, 300);
        load_scene();
        (void)sliced_frame();
        look_from_x(90.0);
        (void)frame();
        // Part of the frame is drawn when the input comes.
        QCoreApplication::processEvents();
        ASSERT_TRUE(view.drawing_full_frame());
        const FrameStats stats = view.frame_stats();
        c.input(*this);
        EXPECT_EQ(view.drawing_full_frame(), !c.drops);
        // The repaint the input asks for begins the frame again.
        (void)frame();
        EXPECT_TRUE(view.drawing_full_frame());
        EXPECT_EQ(view.frame_stats().sliced_frames, stats.sliced_frames + 1);
        EXPECT_EQ(view.frame_stats().sliced_frames_dropped, stats.sliced_frames_dropped + 1);
        finish_slices();
        EXPECT_EQ(differing_pixels(frame(), one_shot()), 0);
    }
}

TEST_F(SlicedFrameTest, AnEditReachedByASliceDropsTheFrame) {
    load_scene();
    (void)frame();
    ASSERT_TRUE(view.drawing_full_frame());
    edit({nodes->front()}, [](Node& n) { n.color_b = 3; });
    // No repaint comes in between: the next slice sees the scene moved on.
    const int dropped = view.frame_stats().sliced_frames_dropped;
    QCoreApplication::processEvents();
    EXPECT_FALSE(view.drawing_full_frame());
    EXPECT_EQ(view.frame_stats().sliced_frames_dropped, dropped + 1);
    EXPECT_EQ(differing_pixels(sliced_frame(), one_shot()), 0);
}

struct WholeCase {
    std::string name;
    std::function<QImage()> picture;
};

TEST_F(SlicedFrameTest, FramesThatMustBeWholeAreDrawnAtOnce) {
    const test::TempDir dir;
    const std::vector<WholeCase> cases = {
        {"Fast Interaction off",
         [this] {
             view.set_display(DisplayToggle::FastInteraction, false);
             QImage image = frame();
             view.set_display(DisplayToggle::FastInteraction, true);
             return image;
         }},
        {"a screenshot",
         [this, &dir] {
             const QString path = QString::fromStdString((dir / "shot.png").string());
             view.save_screenshot(path);
             return QImage(path);
         }},
    };
    for (const WholeCase& c : cases) {
        SCOPED_TRACE(c.name);
        load_scene();
        const int sliced = view.frame_stats().sliced_frames;
        const QImage whole = c.picture();
        EXPECT_FALSE(view.drawing_full_frame());
        EXPECT_EQ(view.frame_stats().sliced_frames, sliced);
        EXPECT_EQ(differing_pixels(whole, one_shot()), 0);
    }
}

TEST_F(SlicedFrameTest, InteractiveFramesPassOverRunsOutOfViewAndDrawTheSame) {
    view.set_interactive_budget_ms(0.0);  // every motion gives interactive frames
    // A row of glyphs along +Y in scene order: each run of rows is a stretch of it.
    NodeList row;
    for (int k = 0; k < 3000; ++k)
        row.push_back(make_node(k + 1, {(k % 5) * 0.5, k * 0.1 - 150.0, (k % 7) * 0.4},
                                k % 2 == 0 ? GEO_CUBE : GEO_SPHERE,
                                {(k * 37) % 256, (k * 91) % 256, 200}));
    load(std::move(row));
    (void)frame();  // a new scene's first frame is an interactive one
    EXPECT_EQ(view.frame_stats().last_runs_skipped, 0u) << "no direct frame has found the runs";
    (void)frame();  // the full frame, drawn directly, finds them
    finish_slices();
    // Close to one end, orbiting a little: the far stretches are out of view.
    view.view_camera().set(0.0, 0.0, 30.0, Point3{0, -140, 0});
    press({5, 5});
    move({25, 9}, Qt::LeftButton);
    const QImage moving = frame();
    ASSERT_TRUE(view.interactive_frame_shown());
    EXPECT_GE(view.frame_stats().last_runs_skipped, 4u);
    EXPECT_GT(view.frame_stats().last_drawn, 100u);

    // The same frame from a view that has never drawn the scene directly.
    Viewport fresh;
    fresh.set_interactive_budget_ms(0.0);
    fresh.set_document(&document);
    fresh.resize(view.size());
    fresh.set_display(DisplayToggle::Axes, false);
    fresh.set_display(DisplayToggle::Grid, false);
    const CameraRig& rig = view.view_camera().live();
    fresh.view_camera().set(rig.azimuth, rig.elevation, rig.distance, rig.target);
    const QImage walked = fresh.grabFramebuffer();
    ASSERT_TRUE(fresh.interactive_frame_shown());
    EXPECT_EQ(fresh.frame_stats().last_runs_skipped, 0u);
    EXPECT_EQ(differing_pixels(moving, walked), 0);
    release({25, 9});
}

TEST_F(SlicedFrameTest, ASmallSceneIsDrawnWholeByTheFrameThatAsks) {
    // As the view cuts frames unless told otherwise.
    view.set_frame_slicing({});
    load({make_node(1, {0, 0, 0}, GEO_CUBE, {200, 40, 40}),
          make_node(2, {0, 5, 3}, GEO_SPHERE, {40, 40, 200})});
    QSignalSpy progress(&view, &Viewport::fullFrameProgress);
    const QImage image = frame();
    EXPECT_FALSE(view.drawing_full_frame());
    EXPECT_EQ(view.frame_stats().sliced_frames, 0);
    EXPECT_EQ(progress.count(), 0);
    EXPECT_EQ(differing_pixels(image, one_shot()), 0);
}

}  // namespace
}  // namespace solvane
