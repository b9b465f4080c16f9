#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/export/export_model.h"
#include "core/export/scene_collect.h"

namespace solvane {

enum class FlatFormat { Obj, Stl, Ply };

// One file the exporter made: its name's suffix after the target's stem ("" for the target
// itself, ".mtl" for the materials of an OBJ) and its bytes.
struct FlatFile {
    std::string suffix;
    std::string bytes;
};

// The model flattened into world coordinates, one mesh per material, and written by the mesh
// library's exporters: these formats cannot instance, so nothing is gained by writing them
// ourselves. OBJ keeps materials in its .mtl (named after `stem`); PLY, which has none, carries
// the colours on the vertices; STL has neither. STL and PLY hold triangles only. Throws Error
// when the library fails; nothing when cancelled.
[[nodiscard]] std::optional<std::vector<FlatFile>> flat_files(const ExportModel& model,
                                                              FlatFormat format,
                                                              const std::string& stem,
                                                              const ExportProgress& progress = {});

}  // namespace solvane
