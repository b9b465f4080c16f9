#pragma once

#include <chrono>
#include <filesystem>
#include <string_view>

#include "core/base/progress.h"
#include "core/import/mesh_loader.h"

namespace solvane {

// The mesh library aborts on its own assertions, dies on bus errors and loops forever on some
// malformed files; none of that can be caught inside the application. The worker program reads
// one mesh file and sends it back, so such a file costs only the worker.
inline constexpr std::string_view MESH_WORKER_NAME = "solvane-mesh-worker";
inline constexpr std::chrono::milliseconds MESH_WORKER_TIME_LIMIT = std::chrono::seconds(30);
// The address space the worker may use, set in the worker before it reads (except in sanitizer
// builds, whose own bookkeeping needs terabytes); past it the load fails with "the mesh reader
// needed more than N GB". The variable sets another limit, in GB, for tests.
inline constexpr double MESH_WORKER_MEMORY_GB = 4.0;
inline constexpr std::string_view MESH_WORKER_MEMORY_VARIABLE = "SOLVANE_MESH_WORKER_MEMORY_GB";

// Added to the worker's ASAN_OPTIONS: in a sanitized build the sanitizer's own handlers would
// turn the library's bus errors, segfaults and aborts into sanitizer exits, which look like
// faults of ours. Left to the kernel, they come back as the signals the loader reports, while
// memory errors the sanitizer finds (which need no signal) still end the worker as reports.
// Without a sanitizer the variable means nothing.
inline constexpr std::string_view WORKER_SANITIZER_OPTIONS =
    "handle_segv=0:handle_sigbus=0:handle_abort=0";

struct MeshWorker {
    std::filesystem::path executable;
    std::chrono::milliseconds time_limit = MESH_WORKER_TIME_LIMIT;
};

// The worker beside the running program (installed programs share one bin folder), else the
// one this build tree made (tests and benchmarks run from folders of their own).
[[nodiscard]] MeshWorker default_mesh_worker();

// load_mesh_file in a worker process: the same mesh, or an Error naming the file when the file
// is refused, the worker fails, crashes (its signal is named) or runs past the time limit (it is
// killed). `progress` hears the share of the time limit spent, every 100 ms while the worker
// reads; when it asks to stop, the worker is killed and LoadCancelled thrown.
[[nodiscard]] MeshData load_mesh_isolated(const std::filesystem::path& path,
                                          const MeshWorker& worker = default_mesh_worker(),
                                          ProgressFn progress = {});

}  // namespace solvane
