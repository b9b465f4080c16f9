/*
 * Passes the arguments on unchanged; run_command_line's result becomes the exit code.
 */
#include "app/cli.h"

int main(int argc, char** argv) {
    return solvane::run_command_line(argc, argv);
}
