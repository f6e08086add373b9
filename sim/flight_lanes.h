// K independent flights computed side by side on one core: a binary32 type
// whose every variable holds one value per lane, each operation applied to
// every lane on the arithmetic of backend B. The lanes' dependency chains do
// not depend on each other, so the core overlaps them; the statements read
// as they do for one flight.
//
// A comparison gives one answer for the group. Where the lanes agree (the
// step and row counters always do, as they count the same passes) that is
// the answer; where they do not, the disagreement is noted for this thread
// and the answer is false, and whoever runs the statements stops the group
// at its next hook and finishes each lane on its own.
//
// Faults are noted as B notes them, for the group as a whole: the x87 unit's
// sticky flags and the software fault record are one per thread.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "sim/flight_arithmetic.h"

namespace volo {

constinit inline thread_local bool t_lanes_disagreed = false;

template <class B, int K>
class LaneIntermediate;

// Each operation is written out lane after lane by a pack expansion: as a
// loop over a large body it would stay a loop, and the lanes' values would
// go through memory.
template <class B, int K, class Lanes = std::make_integer_sequence<int, K>>
struct LaneOperators;

template <class B, int K, int... L>
struct LaneOperators<B, K, std::integer_sequence<int, L...>> {
  using I = LaneIntermediate<B, K>;
  [[gnu::always_inline]] friend I operator+(I a, I b) {
    return I(std::array<typename B::value, K>{B::add(a.value[L], b.value[L])...});
  }
  [[gnu::always_inline]] friend I operator-(I a, I b) {
    return I(std::array<typename B::value, K>{B::subtract(a.value[L], b.value[L])...});
  }
  [[gnu::always_inline]] friend I operator*(I a, I b) {
    return I(std::array<typename B::value, K>{B::multiply(a.value[L], b.value[L])...});
  }
  [[gnu::always_inline]] friend I operator/(I a, I b) {
    return I(std::array<typename B::value, K>{B::divide(a.value[L], b.value[L])...});
  }
  [[gnu::always_inline]] friend bool operator>(I a, I b) {
    return agreed({B::greater(a.value[L], b.value[L])...});
  }
  [[gnu::always_inline]] friend bool numbers_equal(I a, I b) {
    return agreed({B::equal(a.value[L], b.value[L])...});
  }
  [[gnu::always_inline]] static bool agreed(std::array<bool, K> answers) {
    const bool same = ((answers[L] == answers[0]) && ...);
    if (same) [[likely]]
      return answers[0];
    t_lanes_disagreed = true;
    return false;
  }
  [[gnu::always_inline]] static void store(typename B::stored (&to)[K], const I& x) {
    (B::store_into(to[L], x.value[L]), ...);
  }
  [[gnu::always_inline]] static I widen(const typename B::stored (&from)[K]) {
    return I(std::array<typename B::value, K>{B::widen_from(from[L])...});
  }
};

template <class B, int K>
class LaneIntermediate : LaneOperators<B, K> {
 public:
  [[gnu::always_inline]] explicit LaneIntermediate(const std::array<typename B::value, K>& values)
      : value(values) {}
  std::array<typename B::value, K> value;
};

// A binary32 variable or constant of each of K flights.
template <class B, int K>
class Lanes : LaneOperators<B, K> {
  using Operators = LaneOperators<B, K>;

 public:
  using backend = B;
  static constexpr int lanes = K;

  constexpr Lanes() = default;
  // The same value in every lane.
  static constexpr Lanes from_bits(std::uint32_t bits) {
    Lanes n;
    for (int i = 0; i < K; ++i) n.stored_[i] = std::bit_cast<typename B::stored>(bits);
    return n;
  }
  // The bits of the first lane: the group's when the lanes agree.
  constexpr std::uint32_t bits() const { return lane_bits(0); }
  constexpr std::uint32_t lane_bits(int i) const {
    return std::bit_cast<std::uint32_t>(stored_[i]);
  }

  [[gnu::always_inline]] Lanes(LaneIntermediate<B, K> x) { Operators::store(stored_, x); }
  [[gnu::always_inline]] Lanes& operator=(LaneIntermediate<B, K> x) {
    Operators::store(stored_, x);
    return *this;
  }
  // Lane by lane, each word through a register of its own: a copy of both
  // lanes at once would load words that were just stored one by one, and
  // wait for the stores (velocity_previous = velocity is on the chain).
  [[gnu::always_inline]] constexpr Lanes(const Lanes& other) { copy(other); }
  [[gnu::always_inline]] constexpr Lanes& operator=(const Lanes& other) {
    copy(other);
    return *this;
  }

  [[gnu::always_inline]] operator LaneIntermediate<B, K>() const {
    return Operators::widen(stored_);
  }

 private:
  [[gnu::always_inline]] constexpr void copy(const Lanes& other) {
    for (int i = 0; i < K; ++i) {
      if (std::is_constant_evaluated()) {
        stored_[i] = other.stored_[i];
      } else {
        std::uint32_t word;
        std::memcpy(&word, &other.stored_[i], 4);
        __asm__("" : "+r"(word));
        std::memcpy(&stored_[i], &word, 4);
      }
    }
  }

  typename B::stored stored_[K]{};
};

// A record of binary32 fields (Single, Number<B>) and the record of the same
// fields over K lanes: lane i of field f is word f*K+i of the group's. Each
// word is moved on its own: a wide copy of words just stored one by one
// would wait for the stores.
template <class Group, class Record>
[[gnu::always_inline]] inline Record lane_record(const Group& group, int lane) {
  constexpr std::size_t fields = sizeof(Record) / 4;
  constexpr std::size_t k = sizeof(Group) / sizeof(Record);
  static_assert(sizeof(Group) == fields * k * 4);
  const auto* from = reinterpret_cast<const unsigned char*>(&group);
  std::array<std::uint32_t, fields> out;
  for (std::size_t f = 0; f < fields; ++f) {
    std::memcpy(&out[f], from + 4 * (f * k + static_cast<std::size_t>(lane)), 4);
  }
  return std::bit_cast<Record>(out);
}

template <class Group, class Record>
void set_lane_record(Group& group, int lane, const Record& record) {
  constexpr std::size_t fields = sizeof(Record) / 4;
  constexpr std::size_t k = sizeof(Group) / sizeof(Record);
  static_assert(sizeof(Group) == fields * k * 4);
  auto* to = reinterpret_cast<unsigned char*>(&group);
  const auto in = std::bit_cast<std::array<std::uint32_t, fields>>(record);
  for (std::size_t f = 0; f < fields; ++f) {
    std::memcpy(to + 4 * (f * k + static_cast<std::size_t>(lane)), &in[f], 4);
  }
}

}  // namespace volo
