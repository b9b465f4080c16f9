#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QWheelEvent>
#include <cmath>
#include <limits>
#include <memory>

#include "gl/document/scene_document.h"
#include "gl/view/viewport.h"

namespace solvane::test {

// A glyph at a world position; points draw unlit, so their pixels carry the exact colour.
inline NodePtr make_node(std::int64_t id, Point3 at, std::int64_t geometry = GEO_POINT,
                         Rgb colour = {255, 0, 0}, double ratio = 1.0) {
    auto n = std::make_shared<Node>();
    n->id = id;
    n->type = NODE_TYPE_GLYPH;
    n->translate_x = at[0];
    n->translate_y = at[1];
    n->translate_z = at[2];
    n->scale_x = n->scale_y = n->scale_z = 1.0;
    n->color_r = colour.r;
    n->color_g = colour.g;
    n->color_b = colour.b;
    n->color_a = 255;
    n->geometry = geometry;
    n->ratio = ratio;
    return n;
}

// A link from node a to node b, drawn with the geometry at the ratio's thickness.
inline NodePtr make_link(std::int64_t id, std::int64_t a, std::int64_t b, std::int64_t geometry,
                         double ratio, Rgb colour = {0, 255, 0}) {
    auto n = std::make_shared<Node>();
    n->id = id;
    n->type = NODE_TYPE_LINK;
    n->parent_id = a;
    n->extras.set("child_id", b);
    n->geometry = geometry;
    n->ratio = ratio;
    n->color_r = colour.r;
    n->color_g = colour.g;
    n->color_b = colour.b;
    n->color_a = 255;
    return n;
}

inline NodePtr make_world(std::int64_t id, Rgb background) {
    auto n = std::make_shared<Node>();
    n->id = id;
    n->type = NODE_TYPE_WORLD;
    n->color_r = background.r;
    n->color_g = background.g;
    n->color_b = background.b;
    return n;
}

// A 400 × 300 view without axes or reference grid, looking from +X at the origin: screen
// right is world +Y and screen up is world +Z.
class ViewportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        view.set_document(&document);
        view.resize(400, 300);
        view.set_display(DisplayToggle::Axes, false);
        view.set_display(DisplayToggle::Grid, false);
        // These frames are judged on what they show: a slow or busy machine must not turn them
        // into interactive ones. Tests of interactive frames set the budget they need.
        view.set_interactive_budget_ms(std::numeric_limits<double>::infinity());
        // Nor drawn in slices, the picture before staying on screen: tests of sliced frames set
        // how they are cut.
        view.set_frame_slicing({.budget_ms = std::numeric_limits<double>::infinity(),
                                .units_per_slice = std::nullopt});
    }

    void load(NodeList list) {
        document.replace(std::move(list));
        nodes = document.shared_nodes();
        look_from_x(100.0);
    }

    // The texture folder the document's views load, as Textures > Set Texture Folder sets it;
    // what the view loaded of it.
    int load_textures(const std::filesystem::path& folder) {
        document.assets().set_texture_folder(folder);
        return view.media().count();
    }
    void clear_textures() { document.assets().set_texture_folder(std::nullopt); }
    // Changes records through the document, as the window's units do.
    void edit(const NodeList& targets, const std::function<void(Node&)>& change,
              EditKind kind = EditKind::Look) {
        document.edit(targets, change, kind, "test");
    }

    void look_from_x(double distance, Point3 target = {0, 0, 0}) {
        view.view_camera().set(0.0, 0.0, distance, target);
    }

    QImage frame() { return view.grabFramebuffer(); }

    // Where a world point lands in the image, for the camera of look_from_x.
    QPoint project(const Point3& p) const {
        const CameraRig& rig = view.view_camera().live();
        const double depth = rig.target[0] + rig.distance - p[0];
        const double pixels_per_unit = (view.height() / 2.0) / (depth * std::tan(M_PI / 8.0));
        return {static_cast<int>(view.width() / 2.0 + (p[1] - rig.target[1]) * pixels_per_unit),
                static_cast<int>(view.height() / 2.0 - (p[2] - rig.target[2]) * pixels_per_unit)};
    }

    static QColor at(const QImage& image, QPoint p) { return image.pixelColor(p); }

    void send_mouse(QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons,
                    Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QMouseEvent event(type, QPointF(pos), view.mapToGlobal(QPointF(pos)), button, buttons,
                          mods);
        QApplication::sendEvent(&view, &event);
    }
    void press(QPoint pos, Qt::MouseButton button = Qt::LeftButton,
               Qt::KeyboardModifiers mods = Qt::NoModifier, Qt::MouseButtons held = {}) {
        send_mouse(QEvent::MouseButtonPress, pos, button, held | button, mods);
    }
    void move(QPoint pos, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        send_mouse(QEvent::MouseMove, pos, Qt::NoButton, buttons, mods);
    }
    void release(QPoint pos, Qt::MouseButton button = Qt::LeftButton,
                 Qt::KeyboardModifiers mods = Qt::NoModifier, Qt::MouseButtons still = {}) {
        send_mouse(QEvent::MouseButtonRelease, pos, button, still, mods);
    }
    void drag(QPoint from, QPoint to, Qt::MouseButton button = Qt::LeftButton,
              Qt::KeyboardModifiers mods = Qt::NoModifier) {
        press(from, button, mods);
        move(to, button, mods);
        release(to, button, mods);
    }
    void wheel(int delta) {
        QWheelEvent event(QPointF(200, 150), view.mapToGlobal(QPointF(200, 150)), QPoint(),
                          QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&view, &event);
    }

    SceneDocument document;  // outlives the view, which observes it
    Viewport view;
    std::shared_ptr<NodeList> nodes;
};

}  // namespace solvane::test
