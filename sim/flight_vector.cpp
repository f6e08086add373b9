/*
 * Chooses at run time how flights are computed, starting from the widest level or the one forced
 * by the environment and stepping down until the processor supports it, and holds the SSE control
 * register for a session's lifetime.
 */
#include "sim/flight_vector.h"

#include <cstdlib>
#include <cstring>

#if defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace volo {

bool vector_level_supported(VectorLevel level) {
  switch (level) {
    case VectorLevel::avx512:
#if defined(__x86_64__) && defined(VOLO_X87_FLIGHT_ARITHMETIC)
      // All four are required because fly_block_avx512 is compiled for all of them.
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
             __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512bw");
#else
      return false;
#endif
    case VectorLevel::avx2:
#if defined(__x86_64__) && defined(VOLO_X87_FLIGHT_ARITHMETIC)
      return __builtin_cpu_supports("avx2");
#else
      return false;
#endif
    case VectorLevel::x87:
      return coprocessor_available();
    case VectorLevel::software:
      return true;
  }
  return false;
}

VectorLevel vector_level(ArithmeticKind kind) {
  if (kind == ArithmeticKind::software) return VectorLevel::software;
  // The search relies on the enumerator order: avx512 (0) steps to avx2 (1), x87 (2), then
  // software (3), which is always supported and ends the loop.
  VectorLevel level = VectorLevel::avx512;
  if (const char* forced = std::getenv("VOLO_VECTOR")) {
    // An unrecognised name leaves avx512 as the start, as if the variable were unset.
    if (std::strcmp(forced, "avx2") == 0) level = VectorLevel::avx2;
    if (std::strcmp(forced, "x87") == 0) level = VectorLevel::x87;
    if (std::strcmp(forced, "software") == 0) level = VectorLevel::software;
  }
  // The best level at or below the one asked for that this processor has.
  while (!vector_level_supported(level))
    level = static_cast<VectorLevel>(static_cast<int>(level) + 1);
  return level;
}

#if defined(__x86_64__)
// The initializer reads the old value before the body overwrites it. MXCSR is per thread, so a
// session must end on the thread that began it.
VectorSession::VectorSession() : saved_(_mm_getcsr()) { _mm_setcsr(0x1F80); }
VectorSession::~VectorSession() { _mm_setcsr(saved_); }
#else
VectorSession::VectorSession() : saved_(0) {}
VectorSession::~VectorSession() {}
#endif

}  // namespace volo
