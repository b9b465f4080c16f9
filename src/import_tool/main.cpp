/*
 * Passes the arguments, without the program name, to the import tool and returns its exit code.
 */
#include <iostream>
#include <string>
#include <vector>

#include "import_tool/import_tool.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return solvane::run_import_tool(args, std::cout, std::cerr);
}
