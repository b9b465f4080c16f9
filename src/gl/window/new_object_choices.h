#pragma once

#include <QObject>

#include "core/editing/node_editing.h"
#include "core/records/node.h"

namespace solvane {

// What the Create group chose for new objects: how they look and where they land. The group's
// form writes it; the commands that make nodes (new nodes and children, pastes, stamps, links,
// imported meshes) read it, so none of them reads the form.
class NewObjectChoices : public QObject {
    Q_OBJECT

  public:
    struct Values {
        NewObjectDefaults look{};
        double placement_step = DEFAULT_PLACEMENT_STEP;
        double z_root = 0.0;
        double z_child = DEFAULT_CHILD_Z;
    };

    explicit NewObjectChoices(QObject* parent = nullptr) : QObject(parent) {}

    [[nodiscard]] const Values& values() const { return values_; }
    void set_values(const Values& values);

    [[nodiscard]] const NewObjectDefaults& defaults() const { return values_.look; }
    [[nodiscard]] const Rgba& color() const { return values_.look.color; }
    [[nodiscard]] double placement_step() const { return values_.placement_step; }
    // translate_z of a new root or child.
    [[nodiscard]] double placement_z(bool is_child) const {
        return is_child ? values_.z_child : values_.z_root;
    }
    [[nodiscard]] PlacementXY next_root_position(const NodeList& nodes) const;
    [[nodiscard]] PlacementXY next_child_position(const NodeList& nodes, const Node& parent) const;

  signals:
    void changed();

  private:
    Values values_;
};

}  // namespace solvane
