// A physical flight's rows kept as they come, for the tests to read back.
#pragma once

#include <vector>

#include "physical/flight.h"

namespace volo::testing {

struct RowRecorder : physical::FlightObserver {
  std::vector<physical::Row> rows;
  void row(const physical::Row& r) override { rows.push_back(r); }
  // The nth row (from 0) that marks the event, or null.
  const physical::Row* event(unsigned e, int nth = 0) const {
    for (const physical::Row& r : rows) {
      if ((r.events & e) && nth-- == 0) return &r;
    }
    return nullptr;
  }
};

}  // namespace volo::testing
