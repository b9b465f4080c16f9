// Writes the built-in demo scene to a file, so that the examples hold the demo that --demo opens.
#include <fstream>
#include <iostream>

#include "core/records/demo_scene.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: solvane-write-demo OUT_node.csv\n";
        return 2;
    }
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << solvane::demo_scene_csv();
    out.close();
    if (!out) {
        std::cerr << "solvane-write-demo: cannot write " << argv[1] << '\n';
        return 1;
    }
    return 0;
}
