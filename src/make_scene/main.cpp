/*
 * Passes the arguments, without the program name, to the scene maker and returns its exit code.
 */
#include <iostream>
#include <string>
#include <vector>

#include "make_scene/make_scene_tool.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return solvane::run_make_scene_tool(args, std::cout, std::cerr);
}
