#pragma once

#include <span>

namespace solvane {

// A mouse gesture over the view, as its handlers treat it.
struct ViewMouseBinding {
    const char* gesture;
    const char* description;
};

// Every mouse gesture of the view, for the help; its keys are commands of the registry.
[[nodiscard]] std::span<const ViewMouseBinding> view_mouse_bindings();

}  // namespace solvane
