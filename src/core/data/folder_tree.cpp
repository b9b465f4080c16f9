/*
 * Walks a directory tree with an explicit stack and turns it into an import graph whose vertices
 * are keyed by relative path and whose edges run from folder to entry. A folder's entries become
 * vertices when that folder is read, and its subfolders wait on the stack for their own turn. Byte
 * totals are collected beside the graph and attached only once the walk is over, because a
 * folder's sum is not known before its contents are. Failure to open the top folder ends the
 * import, while trouble further down is counted in the graph's notes.
 */
#include "core/data/folder_tree.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <vector>

#include "core/base/ascii_case.h"
#include "core/base/error.h"

namespace solvane {

namespace fs = std::filesystem;

namespace {

// The file clock's epoch is left to the implementation, so the time goes through the system clock
// before it is split into UTC fields. Fractions of a second are not written.
std::string iso_time(fs::file_time_type when) {
    const auto system = std::chrono::file_clock::to_sys(when);
    const std::time_t seconds = std::chrono::system_clock::to_time_t(system);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

std::string kind_of(const fs::path& name) {
    std::string extension = lower_extension(name);
    if (!extension.empty()) extension.erase(0, 1);
    return extension;
}

}  // namespace

ImportGraph read_folder_tree(const fs::path& folder, const ImportProgress& progress) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(folder, ec);
    // A path with a trailing slash has an empty filename: "/data/music/" takes its label "music"
    // from the parent path instead.
    const std::string name = folder.filename().empty() ? folder.parent_path().filename().string()
                                                       : folder.filename().string();
    // This check follows links, so a link to a folder is accepted as the starting point, unlike
    // links met during the walk.
    if (ec || !fs::is_directory(fs::status(folder, ec)))
        throw Error("Cannot read '" + folder.string() + "': it is not a folder");
    (void)status;

    ImportGraph graph;
    graph.hierarchy = true;
    const ExtraKey bytes_key("bytes"), kind_key("kind"), modified_key("modified"), path_key("path");
    // Both lists run parallel to graph.vertices, which holds because relative paths are unique and
    // each add therefore makes a new vertex. Summing from the back works like this: with a/x.txt
    // of 10 bytes and b.txt of 5, the vertices are "." 0, a 1, b.txt 2, x.txt 3; 10 goes to a, 5
    // to the root, then a's 10 to the root, giving 15.
    std::vector<std::uintmax_t> bytes;
    std::vector<std::size_t> parent_of;
    const auto add = [&](const fs::path& relative, const std::string& label, std::string kind,
                         std::uintmax_t size, std::optional<fs::file_time_type> when,
                         std::optional<std::size_t> parent) {
        const std::size_t v = graph.add_vertex(relative.string());
        ImportVertex& vertex = graph.vertices[v];
        vertex.label = label;
        vertex.attributes.push_back({kind_key, std::move(kind)});
        vertex.attributes.push_back(
            {modified_key, when ? ExtraValue(iso_time(*when)) : ExtraValue()});
        vertex.attributes.push_back({path_key, relative.string()});
        bytes.push_back(size);
        parent_of.push_back(parent.value_or(v));
        if (parent) graph.edges.push_back({*parent, v, {}});
        return v;
    };

    struct Pending {
        fs::path absolute, relative;
        std::size_t vertex;
    };
    const std::optional<fs::file_time_type> root_time = [&]() {
        const auto t = fs::last_write_time(folder, ec);
        return ec ? std::nullopt : std::optional(t);
    }();
    std::vector<Pending> stack{
        {folder, fs::path("."), add(".", name, "folder", 0, root_time, std::nullopt)}};
    bool root = true;
    std::size_t folders_read = 0;
    while (!stack.empty()) {
        const Pending item = std::move(stack.back());
        stack.pop_back();
        // Asked before folders 0, 256, 512 and so on. The fraction stays at 0 because the total is
        // unknown until the walk ends.
        if (progress && folders_read++ % 256 == 0 && !progress(0.0))
            throw Error("Import cancelled.");
        std::vector<fs::directory_entry> entries;
        fs::directory_iterator it(item.absolute, ec);
        if (ec) {
            if (root) throw Error("Cannot read '" + folder.string() + "': " + ec.message());
            // The folder's own vertex was made when its parent was read, so it stays in the graph,
            // without children and with 0 bytes.
            ++graph.notes.skipped_entries;
            continue;
        }
        root = false;
        for (const fs::directory_iterator end; it != end; it.increment(ec)) {
            if (ec) {
                ++graph.notes.skipped_entries;
                break;
            }
            entries.push_back(*it);
        }
        // Directory iteration has no specified order; sorting makes vertex numbers and edges
        // repeatable between runs.
        std::sort(entries.begin(), entries.end(),
                  [](const fs::directory_entry& a, const fs::directory_entry& b) {
                      return a.path().filename() < b.path().filename();
                  });
        std::vector<Pending> folders;
        for (const fs::directory_entry& entry : entries) {
            const fs::file_status entry_status = entry.symlink_status(ec);
            if (ec) {
                ++graph.notes.skipped_entries;
                continue;
            }
            if (fs::is_symlink(entry_status)) {
                ++graph.notes.unfollowed_links;
                continue;
            }
            const fs::path file_name = entry.path().filename();
            // Entries directly under the top folder get "a", not "./a".
            const fs::path relative = item.relative == "." ? file_name : item.relative / file_name;
            std::optional<fs::file_time_type> when;
            if (const auto t = entry.last_write_time(ec); !ec) when = t;
            if (fs::is_directory(entry_status)) {
                const std::size_t v =
                    add(relative, file_name.string(), "folder", 0, when, item.vertex);
                folders.push_back({entry.path(), relative, v});
                continue;
            }
            std::uintmax_t size = 0;
            // Pipes, sockets and devices still become vertices, with size 0, as does a file whose
            // size cannot be read.
            if (fs::is_regular_file(entry_status)) {
                size = entry.file_size(ec);
                if (ec) size = 0;
            }
            (void)add(relative, file_name.string(), kind_of(file_name), size, when, item.vertex);
        }
        // Reversed onto the stack, so that folders are read in name order.
        for (auto f = folders.rbegin(); f != folders.rend(); ++f) stack.push_back(std::move(*f));
    }
    // Children come after their parents: one backward pass sums every folder.
    for (std::size_t v = graph.vertices.size(); v-- > 1;) bytes[parent_of[v]] += bytes[v];
    // Puts the total first in each attribute list, capped so that it fits a signed 64-bit value.
    for (std::size_t v = 0; v < graph.vertices.size(); ++v)
        graph.vertices[v].attributes.insert(
            graph.vertices[v].attributes.begin(),
            {bytes_key, static_cast<std::int64_t>(std::min<std::uintmax_t>(bytes[v], INT64_MAX))});
    return graph;
}

}  // namespace solvane
