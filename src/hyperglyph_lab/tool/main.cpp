/*
 * Hands the arguments after the executable's name to run_hyperglyph_tool and returns its result.
 */
#include <iostream>
#include <string>
#include <vector>

#include "hyperglyph_lab/tool/hyperglyph_tool.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return solvane::run_hyperglyph_tool(args, std::cout, std::cerr);
}
