/*
 * Passes the arguments unchanged to run_command_line, whose result becomes the exit status.
 */
#include "volo-sim/command_line.h"

int main(int argc, char** argv) { return volo::vsim::run_command_line(argc, argv); }
