#pragma once

#include <string>
#include <string_view>

#include "core/import/mesh_loader.h"

namespace solvane {

// What the mesh worker process sends back on its standard output: either the mesh it read or
// the message of the Error it met. A plain binary form in the machine's own byte order, since
// both ends are the same build on the same machine.
[[nodiscard]] std::string encode_mesh_reply(const MeshData& mesh);
[[nodiscard]] std::string encode_error_reply(std::string_view message);

// The mesh of a reply, or the worker's Error thrown again. A reply cut short or inconsistent (a
// worker that died while writing) throws Error with `shown` as the file's name.
[[nodiscard]] MeshData decode_mesh_reply(std::string_view reply, const std::string& shown);

}  // namespace solvane
