/*
 * Runs run_program on the POSIX platform, with exit status 0 if start_run returns.
 */
#include "console/run.h"
#include "platform/posix_platform.h"
#include "sim/program_flow.h"

int main() { volo::start_run(volo::posix_platform(), volo::run_program); }
