// K flights side by side in the lanes of the vector unit: a binary32 type
// whose every variable holds one value per lane, like Lanes, but whose
// intermediate values are binary64 vectors, each lane carrying a bound on its
// distance from the double-extended value that the coprocessor would hold
// there. A store to binary32 is taken only when every value within the bound
// rounds to the same binary32 (and so the coprocessor's value does too);
// otherwise the lane is marked unsure, and whoever runs the statements flies
// that lane's stretch again on the coprocessor itself. Lanes marked unsure
// also cover what the coprocessor would fault on: a division by zero, an
// invalid operation or a store out of the binary32 range gives an infinity
// or a NaN here, which rounds to no finite binary32.
//
// The bound is derived by the operations themselves (a running error
// bound): a value widened from binary32 is exact, a product of two of them is
// exact (48 bits), a sum whose binary64 result is exact is exact on the
// coprocessor too; every other operation adds its own two roundings (to 53
// bits here, to 64 there) and carries the operands' bounds through. A store
// ends every statement, so a bound never grows beyond one statement's
// operations. Within the flight's ranges a binary64 intermediate neither
// overflows nor underflows (at most six binary32 factors or divisors, each
// between 2^-149 and 2^128), so every rounding error is relative, except
// after a division by zero, which ends in a store that is not taken.
//
// The operations are written with the compiler's vector extensions, once
// for each vector unit (flight_vector_unit.inc).
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

#include "console/arithmetic.h"
#include "sim/flight_lanes.h"

namespace volo {

// The dispatch levels: the vector unit at 8 lanes, at 4, the coprocessor's
// two lanes, and the software arithmetic one flight at a time.
enum class VectorLevel { avx512, avx2, x87, software };

// Whether this processor can fly at `level`.
bool vector_level_supported(VectorLevel level);

// The level that flights on `kind` fly at: the best this processor has, or
// the one VOLO_VECTOR names (avx512, avx2, x87, software) where it can. The
// software arithmetic is always flown as such.
VectorLevel vector_level(ArithmeticKind kind);

// The MXCSR set for the vector unit's flight (to nearest, no exception
// unmasked, subnormal values kept) and given back at the end.
class VectorSession {
 public:
  VectorSession();
  ~VectorSession();
  VectorSession(const VectorSession&) = delete;
  VectorSession& operator=(const VectorSession&) = delete;

 private:
  unsigned saved_;
};

// What is known of an intermediate value: a widened binary32 value (exact),
// a product of two of them (exact), or anything else (exact within its bound,
// which may be zero).
enum class Exactness { binary32, exact, bounded };

}  // namespace volo

// The number type once for each unit, each of its functions compiled for
// that unit's instructions: AVX-512 at 8 lanes, AVX2 at 4. Only the functions
// that fly a block on a unit (flight_vector_group.h), chosen at run time, run
// it.
#if defined(__x86_64__) && defined(VOLO_X87_FLIGHT_ARITHMETIC)
#define VOLO_VECTOR_FLIGHT 1
#include <immintrin.h>

#define VOLO_AVX512_FEATURES "avx512f,avx512dq,avx512vl,avx512bw"
#define VOLO_AVX2_FEATURES "avx2"

#define VOLO_VECTOR_UNIT avx512
#define VOLO_ON_UNIT [[gnu::target(VOLO_AVX512_FEATURES)]]
#include "sim/flight_vector_unit.inc"
#undef VOLO_ON_UNIT
#undef VOLO_VECTOR_UNIT

#define VOLO_VECTOR_UNIT avx2
#define VOLO_ON_UNIT [[gnu::target(VOLO_AVX2_FEATURES)]]
#include "sim/flight_vector_unit.inc"
#undef VOLO_ON_UNIT
#undef VOLO_VECTOR_UNIT
#endif
