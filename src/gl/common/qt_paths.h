#pragma once

#include <QString>
#include <filesystem>

#include "core/base/path_text.h"

namespace solvane {

// Paths between Qt's strings and the file system, as UTF-8 on every platform, so that a name
// chosen in a dialog is the file opened and a file's name shows as it is.
[[nodiscard]] inline std::filesystem::path to_path(const QString& text) {
    return path_from_utf8(text.toStdString());
}

[[nodiscard]] inline QString to_qstring(const std::filesystem::path& path) {
    return QString::fromStdString(path_to_utf8(path));
}

}  // namespace solvane
