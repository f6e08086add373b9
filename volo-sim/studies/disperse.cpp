#include "volo-sim/studies/disperse.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <thread>

namespace volo::vsim {

DispersionCollector::DispersionCollector(const ModelInfo& model, std::uint64_t samples) {
  result_.status_counts.assign(model.statuses.size(), 0);
  for (std::size_t i = 0; i < model.summary_fields.size(); ++i) {
    if (model.summary_fields[i].in_dispersion) result_.fields.push_back(i);
  }
  result_.figures.resize(result_.fields.size());
  result_.left_out.assign(result_.fields.size(), 0);
  result_.values.resize(result_.fields.size());
  for (std::vector<Single>& v : result_.values) v.reserve(static_cast<std::size_t>(samples));
}

// The statistics are of binary32 values: a binary64 figure rounded to the
// nearest (a binary32 one is exact).
Single DispersionCollector::from_double(double value) {
  return Single::from_bits(std::bit_cast<std::uint32_t>(static_cast<float>(value)));
}

DispersionResult DispersionCollector::finish(unsigned threads) {
  // The figures are independent: each described on whichever thread takes it.
  std::atomic<std::size_t> next{0};
  const auto work = [this, &next] {
    for (std::size_t i; (i = next++) < result_.values.size();) {
      result_.figures[i] = describe(result_.values[i]);
    }
  };
  const unsigned helpers =
      static_cast<unsigned>(std::min<std::size_t>(result_.values.size(), std::max(1u, threads))) -
      1;
  std::vector<std::thread> started;
  for (unsigned t = 0; t < helpers; ++t) started.emplace_back(work);
  work();
  for (std::thread& t : started) t.join();
  return std::move(result_);
}

}  // namespace volo::vsim
