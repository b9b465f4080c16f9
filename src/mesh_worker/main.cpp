// Reads one mesh file and writes it, or the reason it cannot be read, to standard output in the
// form load_mesh_isolated expects. A crash, a hang or a runaway allocation here costs only this
// process.
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <new>
#include <optional>
#include <string>

#include "core/base/error.h"
#include "core/base/path_text.h"
#include "core/import/isolated_mesh_loader.h"
#include "core/import/mesh_loader.h"
#include "core/import/mesh_reply.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
#define SOLVANE_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SOLVANE_SANITIZED 1
#endif

namespace {

// The address space the reader may use, in GB: the default, or what the environment asks for.
[[maybe_unused]] double memory_limit_gb() {
    if (const char* asked = std::getenv(solvane::MESH_WORKER_MEMORY_VARIABLE.data())) {
        char* end = nullptr;
        const double gb = std::strtod(asked, &end);
        if (end != asked && *end == '\0' && gb > 0.0) return gb;
    }
    return solvane::MESH_WORKER_MEMORY_GB;
}

// Sanitizers reserve terabytes of address space for their own bookkeeping, so a limit would stop
// them before the reader starts: those builds run without one.
std::optional<double> limit_memory() {
#ifdef SOLVANE_SANITIZED
    return std::nullopt;
#else
    const double gb = memory_limit_gb();
    const auto bytes = static_cast<rlim_t>(gb * 1024.0 * 1024.0 * 1024.0);
    const rlimit limit{bytes, bytes};
    if (::setrlimit(RLIMIT_AS, &limit) != 0) return std::nullopt;
    return gb;
#endif
}

std::string gb_text(double gb) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", gb);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: solvane-mesh-worker MESH_FILE\n", stderr);
        return 2;
    }
    const std::filesystem::path path = argv[1];
    const std::optional<double> limit = limit_memory();
    std::string reply;
    try {
        reply = solvane::encode_mesh_reply(solvane::load_mesh_file(path));
    } catch (const solvane::Error& e) {
        reply = solvane::encode_error_reply(e.what());
    } catch (const std::bad_alloc&) {
        const std::string prefix = "Cannot read mesh file '" + solvane::path_to_utf8(path) + "': ";
        reply = solvane::encode_error_reply(
            prefix + (limit ? "the mesh reader needed more than " + gb_text(*limit) + " GB"
                            : "it needs more memory than there is"));
    } catch (const std::length_error&) {
        reply =
            solvane::encode_error_reply("Cannot read mesh file '" + solvane::path_to_utf8(path) +
                                        "': it declares more data than can be held");
    }
    const bool written = std::fwrite(reply.data(), 1, reply.size(), stdout) == reply.size();
    return written && std::fflush(stdout) == 0 ? 0 : 1;
}
