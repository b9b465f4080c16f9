#pragma once

#include <filesystem>

#include "gl/common/command_context.h"

namespace solvane {

// The folder treated as "next to the executable": the source tree's top folder when running
// from a build inside it, else the executable's folder.
[[nodiscard]] std::filesystem::path default_app_dir();

// What the window is given at construction and hands its units by value: where its files go
// and how it asks its user.
struct WindowSettings {
    // Ask "Save changes to …?" before unsaved work is thrown away. The application's window
    // does; a screenshot run and tests do not.
    bool ask_before_discarding = false;
    // Where quick saves and the media folder go; "next to the executable".
    std::filesystem::path app_dir = default_app_dir();
    // The colour dialogs ("Node Color", "New Object Color"); an invalid colour means cancelled.
    // Empty: Qt's colour dialog over the window. Tests answer them with a function of their own.
    CommandContext::ColorPicker pick_color{};
};

}  // namespace solvane
