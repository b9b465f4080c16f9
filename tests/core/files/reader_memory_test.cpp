// Every reader's peak memory stays within a small multiple of the size of the file it reads, on
// generated wide (many columns), tall (many rows) and deep (long chains, deep nesting) files: a
// reader whose memory follows columns × rows, or the depth squared, is found here. Each read runs
// in a forked child, so the peak is the reader's alone.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "core/channels/channel_loader.h"
#include "core/files/csv_reader.h"
#include "core/glyphs/glyph_recipe.h"
#include "support/child_memory.h"
#include "support/temp_dir.h"

#if defined(__SANITIZE_ADDRESS__)
// Freed blocks wait in AddressSanitizer's quarantine (256 MB by default) before they are reused;
// resident, they would measure the sanitizer rather than the reader.
extern "C" const char* __asan_default_options() {
    return "quarantine_size_mb=8";
}
#endif

namespace solvane {
namespace {

namespace fs = std::filesystem;

constexpr double ALLOWED_MULTIPLE = 20.0;
// Allocator arenas, the first touch of code and libraries a reader has not used yet.
constexpr long FIXED_ALLOWANCE = 24L << 20;

std::string numbered(const std::string& prefix, int count, const char* separator = ",") {
    std::string out;
    for (int i = 0; i < count; ++i) out += (i > 0 ? separator : "") + prefix + std::to_string(i);
    return out;
}

// Node files: the required columns, then what makes the file wide, tall or deep.
const std::string NODE_HEADER =
    "id,type,parent_id,branch_level,translate_x,translate_y,translate_z,rotate_x,rotate_y,rotate_z,"
    "scale_x,scale_y,scale_z,color_r,color_g,color_b,color_a,geometry,hide,topo";

std::string node_row(int id, int parent) {
    return std::to_string(id) + ",5," + std::to_string(parent) + ",0," + std::to_string(id % 97) +
           ".5,-2.25,0,0,0,0,1,1,1,200,100,50,255,3,0,0";
}
std::string wide_node_file() {
    std::string out = NODE_HEADER + "," + numbered("extra_", 3000) + "\n";
    for (int row = 1; row <= 200; ++row) {
        out += node_row(row, 0);
        for (int c = 0; c < 3000; ++c) out += ",0.25";
        out += "\n";
    }
    return out;
}
// A wide header over rows that stop after the required cells: what they lack must not be stored.
std::string short_rows_node_file() {
    std::string out = NODE_HEADER + "," + numbered("extra_", 4000) + "\n";
    for (int row = 1; row <= 20000; ++row) out += node_row(row, 0) + "\n";
    return out;
}
std::string tall_node_file() {
    std::string out = NODE_HEADER + "\n";
    for (int row = 1; row <= 60000; ++row) out += node_row(row, 0) + "\n";
    return out;
}
// One chain: every node the child of the one before it.
std::string deep_node_file() {
    std::string out = NODE_HEADER + "\n";
    for (int row = 1; row <= 60000; ++row) out += node_row(row, row - 1) + "\n";
    return out;
}

// Tag files, read as the companion of a one-node scene.
std::string tall_tag_file() {
    std::string out = "id,table_id,record_id,title\n";
    for (int row = 0; row < 100000; ++row)
        out += std::to_string(row) + ",0,1,\"a label, number " + std::to_string(row) + "\"\n";
    return out;
}
std::string short_rows_tag_file() {
    std::string out = "id,table_id,record_id,title," + numbered("c", 4000) + "\n";
    for (int row = 0; row < 40000; ++row) out += std::to_string(row) + "\n";
    return out;
}
// One title as long as a whole file, linked, with its quotes doubled.
std::string long_cell_tag_file() {
    std::string title;
    for (int i = 0; i < 200000; ++i) title += "<a href=\"\"x\"\">t</a>";
    return "id,table_id,record_id,title\n0,0,1,\"" + title + "\"\n";
}

// Channel files.
std::string tall_map_file() {
    std::string out = "channel_id,track_id,attribute,label\n";
    for (int row = 0; row < 100000; ++row)
        out += std::to_string(row % 50) + "," + std::to_string(row) + ",scale_z,lbl\n";
    return out;
}
std::string wide_tracks_file() {
    std::string out = "frame," + numbered("ch", 3000) + "\n";
    for (int frame = 0; frame < 300; ++frame) {
        out += std::to_string(frame);
        for (int c = 0; c < 3000; ++c) out += ",0.5";
        out += "\n";
    }
    return out;
}
std::string tall_tracks_file() {
    std::string out = "frame,time,ch1,ch2\n";
    for (int frame = 0; frame < 150000; ++frame)
        out += std::to_string(frame) + "," + std::to_string(frame) + ".04,0.5,1.25\n";
    return out;
}
std::string short_rows_table() {
    std::string out = numbered("col", 4000) + "\n";
    for (int row = 0; row < 40000; ++row) out += "x\n";
    return out;
}

// Glyph templates.
std::string level_json() {
    return R"({"count": 2, "geometry": 3, "topo": 2, "dist_mode": "linear", "color_start": [1, 2, 3, 255]})";
}
std::string tall_recipe() {
    std::string out = R"({"name": "tall", "levels": [)";
    for (int i = 0; i < 30000; ++i) out += (i > 0 ? ", " : "") + level_json();
    return out + "]}";
}
std::string wide_recipe() {
    std::string out = R"({"name": "wide", "levels": [{"count": 2)";
    for (int i = 0; i < 150000; ++i) out += ", \"unknown_" + std::to_string(i) + "\": 1";
    return out + "}]}";
}
// The nesting is followed by another key: building that object copies the nested value.
std::string deep_recipe() {
    const int depth = 100000;
    return R"({"name": "deep", "levels": [{"count": )" + std::string(depth, '[') +
           std::string(depth, ']') + R"(, "topo": 1}]})";
}

struct Case {
    const char* name;
    const char* file;
    std::string (*contents)();
    std::function<void(const fs::path& file)> read;
};

TEST(ReaderMemory, PeakStaysWithinASmallMultipleOfTheFileSize) {
    const auto load_nodes = [](const fs::path& file) { (void)load_node_csv(file); };
    const auto load_with_tags = [](const fs::path& tag_file) {
        (void)load_node_csv(tag_file.parent_path() / "t_node.csv");
    };
    const Case cases[] = {
        {"node csv, wide", "w_node.csv", wide_node_file, load_nodes},
        {"node csv, wide header over short rows", "s_node.csv", short_rows_node_file, load_nodes},
        {"node csv, tall", "t_node.csv", tall_node_file, load_nodes},
        {"node csv, deep parent chain", "d_node.csv", deep_node_file, load_nodes},
        {"tag csv, tall", "t_tag.csv", tall_tag_file, load_with_tags},
        {"tag csv, wide header over short rows", "t_tag.csv", short_rows_tag_file, load_with_tags},
        {"tag csv, one long linked title", "t_tag.csv", long_cell_tag_file, load_with_tags},
        {"csv table, wide header over short rows", "table.csv", short_rows_table,
         [](const fs::path& file) { (void)read_csv_table(file); }},
        {"csv table, wide", "table.csv", wide_tracks_file,
         [](const fs::path& file) { (void)read_csv_table(file); }},
        {"channel map, tall", "x_ch-map.csv", tall_map_file,
         [](const fs::path& file) { (void)load_ch_map(file); }},
        {"channel tracks, wide", "x_ch-tracks.csv", wide_tracks_file,
         [](const fs::path& file) { (void)load_ch_tracks(file); }},
        {"channel tracks, tall", "x_ch-tracks.csv", tall_tracks_file,
         [](const fs::path& file) { (void)load_ch_tracks(file); }},
        {"recipe json, tall", "r.json", tall_recipe,
         [](const fs::path& file) { (void)load_recipe(file); }},
        {"recipe json, wide", "r.json", wide_recipe,
         [](const fs::path& file) { (void)load_recipe(file); }},
        {"recipe json, deep nesting", "r.json", deep_recipe,
         [](const fs::path& file) { (void)load_recipe(file); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        dir.write("t_node.csv", NODE_HEADER + "\n" + node_row(1, 0) + "\n");
        const fs::path file = dir.write(c.file, c.contents());
        const long size = static_cast<long>(fs::file_size(file));
        const test::ChildMemory memory = test::measure_in_child([&] { c.read(file); });
        const double multiple = static_cast<double>(memory.added_bytes()) / size;
        std::printf("[ memory ] %-40s %8.2f MB file, %8.2f MB added, %5.1fx%s\n", c.name,
                    size / 1e6, memory.added_bytes() / 1e6, multiple,
                    memory.returned ? "" : " (refused)");
        EXPECT_LE(memory.added_bytes(),
                  static_cast<long>(ALLOWED_MULTIPLE * static_cast<double>(size)) + FIXED_ALLOWANCE)
            << multiple << "x the file's size";
    }
}

}  // namespace
}  // namespace solvane
