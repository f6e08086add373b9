/*
 * Hands the arguments to run_command_line and exits with what it returns.
 */
#include "volo-sim/commands/program.h"

int main(int argc, char** argv) { return volo::vsim::run_command_line(argc, argv); }
