/*
 * Feeds mesh files to a loader that works through a separate process, and checks that the caller
 * gets the in-process mesh or one fixed error text. Failures are compared as whole strings through
 * load_error, so signal numbers, paths and wording are all pinned. Where a test needs a crash, a
 * short answer, a hang or proof that no worker ran, script_worker supplies a shell script in place
 * of the default worker. Two tests change environment variables, which a child process inherits
 * when it starts, so the change has to come before the load.
 */
#include "core/import/isolated_mesh_loader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "core/base/error.h"
#include "support/hostile_files.h"
#include "support/hostile_meshes.h"
#include "support/temp_dir.h"

namespace solvane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::TempDir;

// The real-model test reads from this system folder, so the models must be installed for it to
// pass.
const fs::path MODELS = "/usr/share/assimp/models";

// The message a failed load gives, or nothing when the file loads.
std::optional<std::string> load_error(const fs::path& path,
                                      const MeshWorker& worker = default_mesh_worker()) {
    // Only Error becomes text. Another exception type passes through and fails the calling test.
    try {
        (void)load_mesh_isolated(path, worker);
    } catch (const Error& error) {
        return error.what();
    }
    return std::nullopt;
}

// A stand-in worker: a shell script with the given body.
MeshWorker script_worker(const TempDir& folder, const std::string& body,
                         std::chrono::milliseconds limit = MESH_WORKER_TIME_LIMIT) {
    // The script name is fixed, so a second call with the same folder uses the same path. Run one
    // script before asking for the next, as the loops below do.
    const fs::path script = folder.write("worker.sh", "#!/bin/sh\n" + body + "\n");
    // The script is started by its path, which needs the execute bit.
    fs::permissions(script, fs::perms::owner_all);
    return {script, limit};
}

// The in-process loader supplies the expected values. Equality is exact, with no tolerance, so a
// coordinate that lost digits on its way back from the worker would fail here.
TEST(LoadMeshIsolated, RealModelsLoadExactlyAsInProcess) {
    const char* const files[] = {
        "OBJ/spider.obj",
        "STL/Spider_ascii.stl",
        "STL/Spider_binary.stl",
        "PLY/Wuson.ply",
        "PLY/cube_binary.ply",
        "glTF2/BoxTextured-glTF/BoxTextured.gltf",
        "glTF2/2CylinderEngine-glTF-Binary/2CylinderEngine.glb",
    };
    for (const char* file : files) {
        SCOPED_TRACE(file);
        const MeshData expected = load_mesh_file(MODELS / file);
        const MeshData isolated = load_mesh_isolated(MODELS / file);
        EXPECT_EQ(isolated.name, expected.name);
        EXPECT_EQ(isolated.vertices, expected.vertices);
        EXPECT_EQ(isolated.faces, expected.faces);
        EXPECT_EQ(isolated.normals, expected.normals);
    }
}

// The expected text comes from the in-process loader instead of being written here, so a message
// may be reworded as long as both loaders still agree.
TEST(LoadMeshIsolated, ReaderErrorsComeBackUnchanged) {
    TempDir folder;
    const fs::path cases[] = {
        MODELS / "invalid/empty.obj",
        folder.path() / "missing.stl",
        folder.write("endless.ply", "ply\nformat ascii 1.0\nelement vertex 1\n"),
        folder.write("model.3ds", "v 0 0 0\n"),
    };
    for (const fs::path& path : cases) {
        SCOPED_TRACE(path.string());
        std::optional<std::string> in_process;
        try {
            (void)load_mesh_file(path);
        } catch (const Error& error) {
            in_process = error.what();
        }
        // Without this check, a file that loaded both ways would compare nullopt with nullopt and
        // pass.
        ASSERT_TRUE(in_process.has_value());
        EXPECT_EQ(load_error(path), in_process);
    }
}

TEST(LoadMeshIsolated, LibraryAbortBecomesAnError) {
    TempDir folder;
    const fs::path path = folder.write("abort.ply", test::ABORTING_PLY);
    EXPECT_EQ(load_error(path), "Cannot read mesh file '" + path.string() +
                                    "': the mesh reader crashed (signal 6, Aborted)");
}

// The mesh is a valid triangle and stays the same, so the outcome depends on the script alone.
TEST(LoadMeshIsolated, WorkerFailuresNameTheFileAndTheCause) {
    TempDir folder;
    const fs::path mesh = folder.write("cube.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    const std::string prefix = "Cannot read mesh file '" + mesh.string() + "': ";
    struct Case {
        const char* name;
        std::string body;
        std::string reason;
    };
    // `$$` is the shell's own process id, so the script dies by signal and leaves no exit status.
    // The last two rows end with status 0: one sends two bytes, 'M' and the octal 003, the other
    // none. A successful exit is therefore not enough; the answer must be whole.
    const Case cases[] = {
        {"crash", "kill -SEGV $$", "the mesh reader crashed (signal 11, Segmentation fault)"},
        {"bus error", "kill -BUS $$", "the mesh reader crashed (signal 7, Bus error)"},
        {"failure", "exit 3", "the mesh reader failed (exit status 3)"},
        {"answer cut short", "printf 'M\\003'", "the mesh reader's answer is incomplete"},
        {"no answer", "exit 0", "the mesh reader's answer is incomplete"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(load_error(mesh, script_worker(folder, c.body)), prefix + c.reason);
    }
}

// Under a sanitizer the library's signals must reach the loader as signals: the worker gets the
// options that leave them to the kernel, after whatever the caller set.
TEST(LoadMeshIsolated, TheWorkersSanitizerLeavesSignalsToTheKernel) {
    TempDir folder;
    const fs::path mesh = folder.write("cube.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    // The pointer leads into the environment, which the setenv calls below may change, so the text
    // is copied before the first of them.
    const char* saved = std::getenv("ASAN_OPTIONS");
    const std::optional<std::string> before =
        saved != nullptr ? std::optional<std::string>(saved) : std::nullopt;
    struct Case {
        const char* name;
        std::optional<std::string> caller;
        std::string worker_sees;
    };
    // The caller's text comes first, then a colon and the three options; an unset or empty value
    // gets no leading colon. In the merged row handle_sigbus appears twice, and the later 0
    // overrides the caller's 1.
    const Case cases[] = {
        {"unset", std::nullopt, "handle_segv=0:handle_sigbus=0:handle_abort=0"},
        {"empty", "", "handle_segv=0:handle_sigbus=0:handle_abort=0"},
        {"merged", "exitcode=86:handle_sigbus=1",
         "exitcode=86:handle_sigbus=1:handle_segv=0:handle_sigbus=0:handle_abort=0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.caller)
            ::setenv("ASAN_OPTIONS", c.caller->c_str(), 1);
        else
            ::unsetenv("ASAN_OPTIONS");
        // A bus error when the options are exactly these, a failure naming them otherwise.
        const MeshWorker worker = script_worker(
            folder, "[ \"$ASAN_OPTIONS\" = '" + c.worker_sees + "' ] && kill -BUS $$; exit 3");
        EXPECT_EQ(load_error(mesh, worker), "Cannot read mesh file '" + mesh.string() +
                                                "': the mesh reader crashed (signal 7, Bus error)");
    }
    // A mismatch above does not leave the test early, so this still runs and later tests see the
    // original state. Unset and empty are kept apart.
    if (before)
        ::setenv("ASAN_OPTIONS", before->c_str(), 1);
    else
        ::unsetenv("ASAN_OPTIONS");
}

TEST(LoadMeshIsolated, HungWorkerIsStoppedAtTheTimeLimit) {
    TempDir folder;
    const fs::path mesh = folder.write("cube.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    // `exec` keeps one process, so the kill reaches the one that holds the pipe.
    const MeshWorker hung = script_worker(folder, "exec sleep 60", 300ms);
    const auto start = std::chrono::steady_clock::now();
    // The 300 ms limit is printed in seconds: 300 / 1000 = 0.3.
    EXPECT_EQ(load_error(mesh, hung), "Cannot read mesh file '" + mesh.string() +
                                          "': reading took longer than 0.3 s and was stopped");
    // Half of the script's 60 s sleep: roomy for a slow machine, but a load that waited for the
    // script to end would miss it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
}

TEST(LoadMeshIsolated, MissingWorkerIsAnError) {
    TempDir folder;
    const fs::path mesh = folder.write("cube.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    // Nothing is written under this name, so starting it fails with the system's text for a
    // missing file.
    const fs::path worker = folder.path() / "no-such-worker";
    EXPECT_EQ(load_error(mesh, {worker}), "Cannot read mesh file '" + mesh.string() +
                                              "': the mesh reader '" + worker.string() +
                                              "' cannot be started: No such file or directory");
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// A constant instead of a preprocessor branch inside the test keeps the test body compiled in both
// kinds of build.
constexpr bool SANITIZED = true;
#else
constexpr bool SANITIZED = false;
#endif

// Sets an environment variable for the workers started while it lives.
class ScopedVariable {
  public:
    // The name is copied because setenv needs a terminated string, which a string_view does not
    // promise, and because the destructor needs it again.
    ScopedVariable(std::string_view name, const char* value) : name_(name) {
        ::setenv(name_.c_str(), value, 1);
    }
    ~ScopedVariable() { ::unsetenv(name_.c_str()); }
    // A copy would remove the variable at its own end, while the first object still counted on it.
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

  private:
    std::string name_;
};

// A binary STL has 80 free bytes, then the triangle count, lowest byte first. For 5,000,000
// (0x4C4B40) bytes 80 to 83 become 40 4B 4C 00.
std::string binary_stl_head(std::uint32_t triangles) {
    std::string head(84, '\0');
    for (int i = 0; i < 4; ++i) head[80 + i] = static_cast<char>((triangles >> (8 * i)) & 0xFF);
    return head;
}

TEST(LoadMeshIsolated, TheWorkersMemoryIsLimited) {
    if (SANITIZED) GTEST_SKIP() << "sanitizer builds run the worker without a memory limit";
    TempDir folder;
    // Five million triangles of zeros in a sparse file: the reader's arrays need well over 0.25 GB.
    constexpr std::uint32_t triangles = 5'000'000;
    // Each triangle takes 50 bytes after the 84-byte head, so the file measures 250,000,084 bytes.
    const fs::path mesh =
        test::sparse_file(folder / "big.stl", 84 + 50ull * triangles, binary_stl_head(triangles));
    const ScopedVariable limit(MESH_WORKER_MEMORY_VARIABLE, "0.25");
    EXPECT_EQ(load_error(mesh), "Cannot read mesh file '" + mesh.string() +
                                    "': the mesh reader needed more than 0.25 GB");
}

TEST(LoadMeshIsolated, DeclaredSizesTheFileCannotHoldEndBeforeAWorkerStarts) {
    TempDir folder;
    // The worker would fail loudly if it were started.
    const MeshWorker never = script_worker(folder, "exit 9");
    // 84 + 50 * 50,000,000 is 2,500,000,084 bytes, or 2.3 GiB. The `ull` keeps the product in 64
    // bits.
    const fs::path stl = test::sparse_file(folder / "huge.stl", 84 + 50ull * 50'000'000,
                                           binary_stl_head(50'000'000));
    // The length is given because the text holds zero bytes. The total field says 0x16 = 22, which
    // is true; the chunk length 0xFFFFFFFF is what claims 4.0 GiB.
    std::string glb("glTF\x02\0\0\0\x16\0\0\0\xff\xff\xff\xffJSON{}", 22);
    const fs::path glb_path = folder.write("tiny.glb", glb);
    const fs::path pipe = test::make_fifo(folder / "pipe.obj");
    EXPECT_EQ(load_error(stl, never), "Cannot read mesh file '" + stl.string() +
                                          "': it is 2.3 GiB, more than the 1 GiB a mesh file "
                                          "may hold");
    EXPECT_EQ(load_error(glb_path, never),
              "Cannot read mesh file '" + glb_path.string() +
                  "': the GLB header claims 4.0 GiB but the file holds 22 bytes");
    EXPECT_EQ(load_error(pipe, never),
              "Cannot read mesh file '" + pipe.string() + "': it is a named pipe, not a file");
}

TEST(LoadMeshIsolated, ACancelEndsTheWorkerAtOnce) {
    TempDir folder;
    const fs::path mesh = folder.write("cube.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    const MeshWorker hung = script_worker(folder, "exec sleep 60");
    std::vector<double> seen;
    const auto start = std::chrono::steady_clock::now();
    // The callback returns true at sizes 1 and 2 and false at 3, which cancels the load. The
    // script prints nothing, so the progress values come from the waiting loader.
    EXPECT_THROW((void)load_mesh_isolated(mesh, hung,
                                          [&](double done) {
                                              seen.push_back(done);
                                              return seen.size() < 3;
                                          }),
                 LoadCancelled);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    // Exactly three values also show that the callback is not called again after it refuses. The
    // assert guards front() and back() below.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_GE(seen.front(), 0.0);
    EXPECT_LT(seen.back(), 1.0);
}

}  // namespace
}  // namespace solvane
