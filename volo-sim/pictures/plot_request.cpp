// A request is a tag line, then its fields in the order `fields` lists them:
// numbers in the machine's own byte order, strings and lists after their
// length. One list of the fields serves both directions.
#include "volo-sim/pictures/plot_request.h"

#include <cstring>
#include <type_traits>

namespace volo::vsim {
namespace {

constexpr std::string_view tag = "volo-sim picture 4\n";

// Visits every field of a request, in order.
template <class Request, class Visit>
void fields(Request& r, Visit&& visit) {
  visit(r.kind);
  visit(r.format);
  visit(r.size.width);
  visit(r.size.height);
  visit(r.title);
  visit(r.x_label);
  visit(r.y_label);
  visit(r.x);
  visit(r.y);
  visit(r.series);
  visit(r.status);
  visit(r.events);
  visit(r.figure.name);
  visit(r.figure.unit);
  visit(r.outlines);
  visit(r.marks);
  visit(r.circles);
  visit(r.wind_m_s);
}

template <class T>
constexpr bool is_number = std::is_arithmetic_v<T> || std::is_enum_v<T>;

// The items of a request's lists that have members of their own.
template <class T>
constexpr bool is_item = std::is_same_v<std::remove_const_t<T>, FlightEvent> ||
                         std::is_same_v<std::remove_const_t<T>, PartOutline> ||
                         std::is_same_v<std::remove_const_t<T>, AxisMark> ||
                         std::is_same_v<std::remove_const_t<T>, LandingCircle>;

// Visits the members of such an item, in order.
template <class Item, class Visit>
void members(Item& item, Visit& visit) {
  using T = std::remove_const_t<Item>;
  if constexpr (std::is_same_v<T, FlightEvent>) {
    visit(item.label);
    visit(item.time_s);
  } else if constexpr (std::is_same_v<T, PartOutline>) {
    visit(item.kind);
    visit(item.x_mm);
    visit(item.y_mm);
  } else if constexpr (std::is_same_v<T, LandingCircle>) {
    visit(item.percent);
    visit(item.radius_m);
  } else {
    visit(item.kind);
    visit(item.x_mm);
    visit(item.label);
  }
}

class Writer {
 public:
  std::string bytes{tag};

  template <class T>
  void operator()(const T& value) {
    if constexpr (is_number<T>) {
      bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
    } else if constexpr (std::is_same_v<T, std::string>) {
      (*this)(std::uint64_t{value.size()});
      bytes += value;
    } else if constexpr (is_item<T>) {
      members(value, *this);
    } else {
      (*this)(std::uint64_t{value.size()});
      for (const auto& item : value) (*this)(item);
    }
  }
};

class Reader {
 public:
  explicit Reader(std::string_view bytes) : rest_(bytes) {}
  bool ok = true;
  bool at_end() const { return rest_.empty(); }

  template <class T>
  void operator()(T& value) {
    if (!ok) return;
    if constexpr (is_number<T>) {
      if (rest_.size() < sizeof value) {
        ok = false;
        return;
      }
      std::memcpy(&value, rest_.data(), sizeof value);
      rest_.remove_prefix(sizeof value);
    } else if constexpr (is_item<T>) {
      members(value, *this);
    } else {
      std::uint64_t size = 0;
      (*this)(size);
      // Each item takes a byte at least: a longer list is not in the bytes.
      if (!ok || size > rest_.size()) {
        ok = false;
        return;
      }
      if constexpr (std::is_same_v<T, std::string>) {
        value.assign(rest_.substr(0, size));
        rest_.remove_prefix(size);
      } else {
        value.resize(size);
        for (auto& item : value) (*this)(item);
      }
    }
  }

 private:
  std::string_view rest_;
};

}  // namespace

std::string encode_picture_request(const PictureRequest& request) {
  Writer writer;
  fields(request, writer);
  return std::move(writer.bytes);
}

bool decode_picture_request(std::string_view bytes, PictureRequest& request) {
  if (bytes.substr(0, tag.size()) != tag) return false;
  Reader reader(bytes.substr(tag.size()));
  fields(request, reader);
  return reader.ok && reader.at_end();
}

}  // namespace volo::vsim
