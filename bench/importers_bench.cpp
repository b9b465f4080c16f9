/*
 * Times three kinds of import: loading a protein, loading a mesh and planning what to do with a
 * dropped folder. The protein and the folder are built in the temporary directory on first use and
 * kept there, so later runs read the same input. Each benchmark gets its path before the timed
 * loop, which leaves only the loader or router call and the release of its result inside.
 */
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/import/drop_router.h"
#include "core/import/isolated_mesh_loader.h"
#include "core/import/mesh_loader.h"
#include "core/import/pdb_loader.h"

namespace {

namespace fs = std::filesystem;

fs::path bench_folder(const std::string& name) {
    const fs::path folder = fs::temp_directory_path() / "solvane_bench_importers" / name;
    fs::create_directories(folder);
    return folder;
}

// A real protein (5,684 atoms) repeated side by side, shifted 80 angstrom along x each time,
// up to 10,000 atom records.
fs::path pdb_10k() {
    // An existing file is reused as it stands, so a change to how it is built takes effect only
    // once the old one is deleted.
    const fs::path path = bench_folder("pdb") / "1tii_x2_10k.pdb";
    if (fs::exists(path)) return path;
    std::ifstream in("/usr/share/pymol/test/dat/1tii.pdb");
    std::vector<std::string> atoms;
    for (std::string line; std::getline(in, line);)
        if (line.starts_with("ATOM  ") || line.starts_with("HETATM")) atoms.push_back(line);
    std::ofstream out(path);
    int written = 0;
    // With 5,684 atoms, copy 0 is written whole and copy 1 stops after 4,316 records, which makes
    // 10,000.
    for (int copy = 0; written < 10000; ++copy) {
        for (std::string line : atoms) {
            if (written == 10000) break;
            char x[16];
            // PDB fields sit in fixed columns, and x takes the eight characters from index 30. The
            // new value is padded to the same width so that the later fields stay put: 12.500
            // becomes 92.500 in copy 1.
            std::snprintf(x, sizeof x, "%8.3f", std::stod(line.substr(30, 8)) + 80.0 * copy);
            line.replace(30, 8, x);
            out << line << '\n';
            ++written;
        }
    }
    out << "END\n";
    return path;
}

void BM_load_pdb_10k(benchmark::State& state) {
    const fs::path path = pdb_10k();
    std::int64_t bonds = 0;
    for (auto _ : state) {
        const auto result = solvane::load_pdb_file(path);
        bonds = result.bond_count;
        benchmark::DoNotOptimize(result.nodes.data());
    }
    state.counters["bonds"] = static_cast<double>(bonds);
}
BENCHMARK(BM_load_pdb_10k)->Unit(benchmark::kMillisecond);

// The largest triangle model of the test models (pond.0.ply is larger but a point cloud), as the
// application loads it (in the worker process) and inside this process, to show what the
// isolation costs.
template <typename Load>
void BM_load_mesh_largest(benchmark::State& state, Load load) {
    const fs::path path =
        "/usr/share/assimp/models/glTF2/2CylinderEngine-glTF-Binary/2CylinderEngine.glb";
    std::size_t faces = 0;
    for (auto _ : state) {
        const auto mesh = load(path);
        faces = mesh.faces.size();
        benchmark::DoNotOptimize(mesh.vertices.data());
    }
    state.counters["faces"] = static_cast<double>(faces);
}
BENCHMARK_CAPTURE(BM_load_mesh_largest, isolated, [](const fs::path& path) {
    return solvane::load_mesh_isolated(path);
})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_load_mesh_largest, in_process, [](const fs::path& path) {
    return solvane::load_mesh_file(path);
})->Unit(benchmark::kMillisecond);

// 1,000 CSV files of about 30 KB each, one in ten a stamped node file: every header is read.
fs::path drop_folder_1000() {
    const fs::path folder = bench_folder("drop_1000");
    if (fs::exists(folder / "done")) return folder;
    std::string body;
    // Every file shares this body, whose seven fields match both headers, so only the name and
    // header tell node files from the others.
    for (int row = 0; row < 1000; ++row)
        body += std::to_string(row) + ",5,0,1.5,2.5,3.5,some text\r\n";
    for (int i = 0; i < 1000; ++i) {
        const bool node = i % 10 == 0;
        const std::string name = node ? "scene_node20250101" + std::to_string(100000 + i) + ".csv"
                                      : "tracks_" + std::to_string(i) + ".csv";
        std::ofstream out(folder / name, std::ios::binary);
        out << (node ? "id,type,parent_id,translate_x,translate_y,translate_z,text\r\n"
                     : "frame,a,b,c,d,e,f\r\n")
            << body;
    }
    // Written last, so that a folder whose building was interrupted is filled again instead of
    // being taken as complete.
    std::ofstream(folder / "done") << "";
    return folder;
}

void BM_resolve_drop_1000(benchmark::State& state) {
    const std::vector<fs::path> paths{drop_folder_1000()};
    for (auto _ : state) {
        const solvane::DropPlan plan = solvane::resolve_drop(paths);
        benchmark::DoNotOptimize(plan.actions.data());
    }
}
BENCHMARK(BM_resolve_drop_1000)->Unit(benchmark::kMillisecond);

}  // namespace
