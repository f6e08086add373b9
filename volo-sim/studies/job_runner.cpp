/*
 * Defaults to the hardware's thread count, or one where it is unknown.
 */
#include "volo-sim/studies/job_runner.h"

#include <thread>

namespace volo::vsim {

unsigned default_thread_count() {
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : cores;
}

}  // namespace volo::vsim
