// A mesh file as the application loads it: the in-process header checks, then the worker
// process. The first byte picks the extension, since the reader chooses its importer by both
// extension and content. A crash, abort or hang of the mesh library in the worker must come
// back as an Error. A sanitizer report in the worker is a fault like one in this process, unless
// it is about the library's own memory (a bad free inside its scene destructor, say): the
// worker exists to contain those, and the library is not ours to instrument or fix.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>

#include "core/base/error.h"
#include "core/import/isolated_mesh_loader.h"
#include "fuzz_input.h"

namespace {

// The exit status the worker's sanitizers use here, so that their reports are told apart from
// the library's own failures.
constexpr int SANITIZER_EXIT = 86;

void append_option(const char* variable, const std::string& option) {
    const char* current = std::getenv(variable);
    const std::string value =
        current != nullptr && *current != '\0' ? std::string(current) + ":" + option : option;
    ::setenv(variable, value.c_str(), 1);
}

// Where the worker's sanitizer writes its reports (it adds ".{pid}").
std::filesystem::path report_prefix() {
    return solvane::fuzz::scratch_dir() / "worker-report";
}

// Whether the report's first stack frame that this build can place lies in the mesh library:
// frames of the sanitizer's own interceptors and of libc carry no source line and are passed
// over; a frame of our code carries one.
bool is_about_the_library(const std::string& report) {
    static const std::regex frame(R"(^\s+#\d+ 0x[0-9a-f]+ )");
    static const std::regex source_line(R"(\.(c|cc|cpp|h|hpp):\d+)");
    std::istringstream lines(report);
    bool in_stack = false;
    for (std::string line; std::getline(lines, line);) {
        if (!std::regex_search(line, frame)) {
            if (in_stack) break;  // only the first stack: where the fault happened
            continue;
        }
        in_stack = true;
        if (line.find("libassimp.so") != std::string::npos) return true;
        if (std::regex_search(line, source_line)) return false;
    }
    return false;
}

// Every report the worker wrote for this input is about the library.
bool reports_are_about_the_library() {
    bool any = false;
    std::error_code ec;
    for (const auto& entry :
         std::filesystem::directory_iterator(solvane::fuzz::scratch_dir(), ec)) {
        if (!entry.path().filename().string().starts_with(report_prefix().filename().string()))
            continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        if (!is_about_the_library(text.str())) {
            std::cerr << text.str();  // the fault's report, for the log
            return false;
        }
        any = true;
    }
    return any;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::string exit_option = "exitcode=" + std::to_string(SANITIZER_EXIT);
    // The worker's memory is outside libFuzzer's watch: its own sanitizer stops it at the same 2
    // GB.
    append_option("ASAN_OPTIONS", exit_option + ":detect_leaks=0:hard_rss_limit_mb=2048:log_path=" +
                                      report_prefix().string());
    append_option("UBSAN_OPTIONS", exit_option + ":halt_on_error=1:print_stacktrace=1");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace solvane;
    if (size == 0) return 0;
    fuzz::clear_scratch();
    const std::string_view extension = SUPPORTED_EXTENSIONS[data[0] % SUPPORTED_EXTENSIONS.size()];
    const auto path =
        fuzz::write_input("mesh" + std::string(extension), std::span(data + 1, size - 1));
    // Below libFuzzer's own time limit, so that a hang in the library is answered by the loader.
    MeshWorker worker = default_mesh_worker();
    worker.time_limit = std::chrono::seconds(5);
    try {
        (void)load_mesh_isolated(path, worker);
    } catch (const Error& error) {
        const std::string sanitizer_exit = "(exit status " + std::to_string(SANITIZER_EXIT) + ")";
        if (std::string_view(error.what()).ends_with(sanitizer_exit) &&
            !reports_are_about_the_library())
            std::abort();
    }
    return 0;
}
