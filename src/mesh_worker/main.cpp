// Reads one mesh file and writes it, or the reason it cannot be read, to standard output in the
// form load_mesh_isolated expects. A crash or a hang here costs only this process.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <new>
#include <string>

#include "core/base/error.h"
#include "core/base/path_text.h"
#include "core/import/mesh_loader.h"
#include "core/import/mesh_reply.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: solvane-mesh-worker MESH_FILE\n", stderr);
        return 2;
    }
    const std::filesystem::path path = argv[1];
    std::string reply;
    try {
        reply = solvane::encode_mesh_reply(solvane::load_mesh_file(path));
    } catch (const solvane::Error& e) {
        reply = solvane::encode_error_reply(e.what());
    } catch (const std::bad_alloc&) {
        reply =
            solvane::encode_error_reply("Cannot read mesh file '" + solvane::path_to_utf8(path) +
                                        "': it needs more memory than there is");
    }
    const bool written = std::fwrite(reply.data(), 1, reply.size(), stdout) == reply.size();
    return written && std::fflush(stdout) == 0 ? 0 : 1;
}
