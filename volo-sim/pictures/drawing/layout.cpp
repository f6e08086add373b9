#include "volo-sim/pictures/drawing/layout.h"

#include <algorithm>
#include <cmath>

namespace volo::vsim {
namespace {

// Room between a label and its line or dot, and between stacked labels, as
// a share of the label's height: near enough to read as the line's own, far
// enough not to touch it.
constexpr double gap_share = 0.4;

// The ascent panels reach past the apogee by this share of its time: the
// ejection of a well chosen delay, a second or two on either side, is in
// them.
constexpr double ascent_margin = 0.2;
// The ascent is given panels of its own when it would take less than this
// share of the whole flight's time axis; above it, it is readable there.
constexpr double ascent_share_for_panels = 0.4;

// Most places tried sideways, beyond the stacks beside the line.
constexpr int sideways_steps = 24;

Box shifted(Box b, double dx, double dy) {
  b.left += dx;
  b.right += dx;
  b.bottom += dy;
  b.top += dy;
  return b;
}

}  // namespace

bool overlap(const Box& a, const Box& b) {
  return a.left < b.right && b.left < a.right && a.bottom < b.top && b.bottom < a.top;
}

bool inside(const Box& inner, const Box& outer) {
  return inner.left >= outer.left && inner.right <= outer.right && inner.bottom >= outer.bottom &&
         inner.top <= outer.top;
}

std::vector<Box> place_labels(std::span<const std::vector<Box>> places, const Box& area,
                              std::span<const Box> marks) {
  std::vector<Box> placed;
  const auto free_of_labels = [&](const Box& b) {
    return std::none_of(placed.begin(), placed.end(), [&](const Box& p) { return overlap(b, p); });
  };
  const auto free_of_marks = [&](const Box& b) {
    return std::none_of(marks.begin(), marks.end(), [&](const Box& m) { return overlap(b, m); });
  };
  for (const std::vector<Box>& candidates : places) {
    if (candidates.empty()) {
      placed.push_back({});
      continue;
    }
    const auto first = [&](auto&& good) -> const Box* {
      for (const Box& b : candidates) {
        if (inside(b, area) && good(b)) return &b;
      }
      return nullptr;
    };
    const Box* chosen = first([&](const Box& b) { return free_of_labels(b) && free_of_marks(b); });
    if (chosen == nullptr) chosen = first(free_of_labels);
    placed.push_back(chosen != nullptr ? *chosen : candidates.front());
  }
  return placed;
}

std::vector<Box> places_beside_line(double x, double thickness, double length, const Box& area) {
  const double gap = gap_share * thickness;
  const double top = area.top - gap;
  const Box left{x - gap - thickness, x - gap, top - length, top};
  const Box right{x + gap, x + gap + thickness, top - length, top};
  const double step_down = length + gap;
  const double step_aside = thickness + gap;
  std::vector<Box> places;
  for (int aside = 0; aside <= sideways_steps; ++aside) {
    for (double down = 0; top - down - length >= area.bottom || down == 0; down += step_down) {
      places.push_back(shifted(left, -aside * step_aside, -down));
      places.push_back(shifted(right, aside * step_aside, -down));
    }
  }
  return places;
}

std::vector<Box> places_beside_point(double x, double y, double height, double length,
                                     bool left_first, const Box& area) {
  const double gap = gap_share * height;
  const Box left{x - gap - length, x - gap, y - height / 2, y + height / 2};
  const Box right{x + gap, x + gap + length, y - height / 2, y + height / 2};
  const Box& first = left_first ? left : right;
  const Box& second = left_first ? right : left;
  const double line = height + gap;
  // Lines lower and higher in turn, as many as the area is high.
  const int lines = static_cast<int>((area.top - area.bottom) / line) + 1;
  std::vector<Box> places;
  for (int k = 0; k <= 2 * lines; ++k) {
    const double dy = (k % 2 == 1 ? -1 : 1) * ((k + 1) / 2) * line;
    places.push_back(shifted(first, 0, dy));
    places.push_back(shifted(second, 0, dy));
  }
  return places;
}

std::optional<double> ascent_end(std::span<const double> time_s, std::span<const double> height_m) {
  if (time_s.size() < 2 || height_m.size() != time_s.size()) return std::nullopt;
  std::size_t apogee = 0;
  for (std::size_t i = 1; i < height_m.size(); ++i) {
    if (height_m[i] > height_m[apogee]) apogee = i;
  }
  const double start = time_s.front();
  const double end = time_s[apogee] + (time_s[apogee] - start) * ascent_margin;
  const double flight = time_s.back() - start;
  if (!(end > start) || !(flight > 0) || !std::isfinite(end)) return std::nullopt;
  if (end - start >= ascent_share_for_panels * flight) return std::nullopt;
  return end;
}

}  // namespace volo::vsim
