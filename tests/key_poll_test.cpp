// The key poll is called in a tight loop by the final key wait: it takes
// keys without allocating, whatever the key. This program counts every
// allocation through its own operator new.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "console/key_poll.h"
#include "tests/support/simulated_run.h"

namespace {

bool g_counting = false;
long g_allocations = 0;

}  // namespace

void* operator new(std::size_t size) {
  if (g_counting) ++g_allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace volo::testing {
namespace {

TEST(KeyPoll, TakesKeysWithoutAllocating) {
  SimulatedPc pc;
  pc.stdin_console = pc.stdout_console = true;
  // A character, F1, Ctrl+Break, an extended key nobody knows, grey Up.
  pc.keys = {{'a', 0x1E}, {0x00, 0x3B}, {0x00, 0x00}, {0x00, 0x01}, {0xE0, 0x48}};
  long allocations = -1;
  int texts = 0;
  run_on(pc, [&] {
    g_allocations = 0;
    g_counting = true;
    for (int i = 0; i < 1000; ++i) {
      if (!text_equal(poll_key(), "")) ++texts;
    }
    g_counting = false;
    allocations = g_allocations;
  });
  EXPECT_EQ(allocations, 0);
  EXPECT_EQ(texts, 3);
}

}  // namespace
}  // namespace volo::testing
