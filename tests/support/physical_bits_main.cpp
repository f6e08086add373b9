// Prints the physical flights' bits (physical_bits.h); built by
// physical_portability_test with each compiler it finds.
#include <cstdio>

#include "tests/support/physical_bits.h"

int main() {
  const std::string bits = volo::testing::physical_flight_bits();
  std::fwrite(bits.data(), 1, bits.size(), stdout);
  return 0;
}
