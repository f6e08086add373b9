/*
 * Turns TOML text into a Design and a Design into TOML text, converting between the file's
 * millimetres and grams and the design's SI. parse_toml wraps the parsed document in a Reader, and
 * write_toml wraps an empty Section in a Writer; both then go through design_fields, which
 * descends to stages, parts, motor mounts and simulations with a new Reader or Writer for nested
 * tables. The order of calls in those functions matters, because some fields decide which later
 * ones are asked for. Nested Readers share one list of warnings, while a missing or malformed
 * value ends the reading with a DesignError.
 */
#include "design/toml_format.h"

// Must come before the include: it tells toml++ to compile its implementation into this file
// instead of expecting a separately built library.
#define TOML_HEADER_ONLY 1
#include <toml++/toml.h>

#include <cmath>
#include <set>
#include <utility>

#include "design/error.h"
#include "design/layout.h"
#include "design/text_number.h"

// The file is read and written by one description of its fields (the
// `*_fields` functions below), run with a Reader that fills the design from
// the TOML tables or with a Writer that turns the design into text. So the two
// cannot drift apart, and a design written reads back the same.

namespace volo::design {

namespace {

// ---- Units: the file's, against the design's SI ----

enum class Unit {
  // Also for figures the file gives in the design's own unit, such as altitudes and the launch
  // rod's length in metres. They pass through unconverted, and messages name no unit for them.
  none,             // counts, coefficients, degrees, seconds, m/s
  millimetre,       // part sizes
  gram,             // masses
  bulk_density,     // g/cm^3
  surface_density,  // g/m^2
  line_density,     // g/m
  // The one unit with an offset: its conversion adds where the others scale.
  celsius,
  hectopascal,
};

// The unit as error messages give it. Unit::none yields an empty text, so callers that build " in
// mm" test for it first. The switch has no default, which lets a compiler point out a unit added
// to the enum but not handled here.
std::string_view unit_name(Unit unit) {
  switch (unit) {
    case Unit::millimetre:
      return "mm";
    case Unit::gram:
      return "g";
    case Unit::bulk_density:
      return "g/cm^3";
    case Unit::surface_density:
      return "g/m^2";
    case Unit::line_density:
      return "g/m";
    case Unit::celsius:
      return "degrees Celsius";
    case Unit::hectopascal:
      return "hPa";
    case Unit::none:
      break;
  }
  return "";
}

// 0 degrees Celsius in kelvin; pascals in a hectopascal.
constexpr double celsius_zero_k = 273.15;
constexpr double pascals_per_hectopascal = 100;

// From the file's unit to the design's: 12.5 mm gives 0.0125 m, 1.25 g/cm^3 gives 1250 kg/m^3 and
// 15 degrees Celsius gives 288.15 K. It divides by 1000 rather than multiplying by 0.001, since
// 1000 is exact in binary64 and 0.001 is not, so the result is rounded once.
double to_si(double value, Unit unit) {
  switch (unit) {
    case Unit::millimetre:
    case Unit::gram:
    case Unit::surface_density:
    case Unit::line_density:
      return value / 1000;
    case Unit::bulk_density:
      return value * 1000;
    case Unit::celsius:
      return value + celsius_zero_k;
    case Unit::hectopascal:
      return value * pascals_per_hectopascal;
    case Unit::none:
      break;
  }
  return value;
}

// The inverse of to_si, case by case; a unit added to one needs its opposite in the other.
// Rounding can leave the round trip an ulp or so off, which number_text makes up for.
double from_si(double value, Unit unit) {
  switch (unit) {
    case Unit::millimetre:
    case Unit::gram:
    case Unit::surface_density:
    case Unit::line_density:
      return value * 1000;
    case Unit::bulk_density:
      return value / 1000;
    case Unit::celsius:
      return value - celsius_zero_k;
    case Unit::hectopascal:
      return value / pascals_per_hectopascal;
    case Unit::none:
      break;
  }
  return value;
}

// The shortest text of the value in the file's unit that converts back to
// exactly `si`: the nearest value, else its neighbours a few ulp away, since
// the conversion there and back may round once each way.
std::string number_text(double si, Unit unit) {
  // For 0.0095 m the nearest value is 9.5, which converts back to 0.0095, so "9.5" is the text.
  // The loop is for the values where that first check fails.
  const double nearest = from_si(si, unit);
  if (to_si(nearest, unit) == si) return format_decimal(nearest);
  double up = nearest;
  double down = nearest;
  // Looks outwards in turn, one ulp up and then one ulp down, up to four each way, so the match
  // found is among the closest to the plain conversion.
  for (int step = 0; step < 4; ++step) {
    up = std::nextafter(up, INFINITY);
    if (to_si(up, unit) == si) return format_decimal(up);
    down = std::nextafter(down, -INFINITY);
    if (to_si(down, unit) == si) return format_decimal(down);
  }
  // None of the nine candidates gave `si` exactly, so the plain conversion stands.
  return format_decimal(nearest);
}

// ---- What each field needs ----

// required: the file must give it; optional: absent is the default, and it is
// written only where it differs; written: absent is the default, but it is
// always written (sizes and counts a reader wants to see).
enum class Need { required, optional, written };

std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    // Plain char may be signed. Without the cast the bytes of UTF-8 letters, 0x80 and above, could
    // turn negative, pass the test for less than 0x20 and be escaped as controls; as it is they
    // are copied unchanged.
    const unsigned char byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte == 0x7f) {
      static const char* hex = "0123456789ABCDEF";
      out += "\\u00";
      out += hex[byte >> 4];
      out += hex[byte & 15];
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// ---- Reading ----

class Reader {
 public:
  // Keeps references to the table, the source name and the warnings, so all three must outlive the
  // Reader. `owner` is copied because set_owner replaces it once the table's name is known.
  Reader(const toml::table& table, std::string owner, const std::string& source,
         std::vector<std::string>& warnings)
      : table_(table), owner_(std::move(owner)), source_(source), warnings_(warnings) {}

  // Keys no field took, most likely misspelt: said rather than lost.
  void report_unknown_keys() {
    // Call it after the last field has been asked for: a key counts as known once take() has seen
    // it. Keys that do not apply to a part's kind are reported too, such as "shape" on a body
    // tube, for which body_fields returns before asking.
    for (auto&& [key, node] : table_) {
      if (!used_.count(std::string(key.str())))
        warnings_.push_back("line " + std::to_string(node.source().begin.line) + ": " + owner_ +
                            ": unknown key '" + std::string(key.str()) + "' ignored");
    }
  }

  // Lets the shared field functions pick, at compile time, the steps that belong to one direction.
  static constexpr bool reading = true;
  int line() const { return static_cast<int>(table_.source().begin.line); }
  void set_owner(std::string owner) { owner_ = std::move(owner); }

  // Ends the reading with one line giving the source, the line, the owner and the complaint. A
  // missing key has no node to point at, so `at` is null and the line is where the table begins.
  [[noreturn]] void fail(const toml::node* at, const std::string& what) const {
    const int line = at ? static_cast<int>(at->source().begin.line) : this->line();
    throw DesignError(source_ + ": line " + std::to_string(line) + ": " + owner_ + ": " + what);
  }

  void number(const char* key, double& value, Unit unit, Need need = Need::optional,
              const char* what = "a number") {
    // An absent key that is not required leaves `value` alone, so the default is whatever the
    // model's member was initialised with.
    const toml::node* node = take(key);
    if (!node) {
      if (need == Need::required) missing(key, what, unit);
      return;
    }
    value = to_si(number_of(key, node, unit), unit);
  }

  void optional_number(const char* key, std::optional<double>& value, Unit unit,
                       const char* word = nullptr) {
    const toml::node* node = take(key);
    if (!node) return;
    // The word stands for "no value", as in cd = "auto" or delay = "none", and clears the
    // optional. Another text falls through to number_of, which rejects it.
    if (word && node->as_string() && node->as_string()->get() == word) {
      value.reset();
      return;
    }
    value = to_si(number_of(key, node, unit), unit);
  }

  // A size, or "auto" (with its value where known: "auto 12.5").
  void length(const char* key, AutoLength& value, Unit unit, Need need, const char* what) {
    const toml::node* node = take(key);
    if (!node) {
      if (need == Need::required) missing(key, what, unit);
      // An absent size is automatic with no known value, the same as a plain "auto". This replaces
      // the model's own default, unlike number().
      value = {0, true};
      return;
    }
    if (const auto* text = node->as_string()) {
      std::string_view word = text->get();
      // Plain "auto" gives 0 and "auto 12.5" in millimetres gives 0.0125 m, both marked automatic.
      // The test is on the first four letters, so "automatic" gets here as well, but its rest,
      // "matic", is not a number and is refused.
      if (word.substr(0, 4) == "auto") {
        std::string_view rest = word.substr(4);
        while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
        std::optional<double> number = rest.empty() ? 0.0 : parse_decimal(rest);
        if (!number) wrong(node, key, "a size in " + std::string(unit_name(unit)) + " or \"auto\"");
        value = {to_si(*number, unit), true};
        return;
      }
    }
    // A bare number is a fixed size. A text that does not start with "auto" also comes here and
    // fails as not a number.
    value = {to_si(number_of(key, node, unit), unit), false};
  }

  void count(const char* key, int& value, Need need = Need::written) {
    const toml::node* node = take(key);
    if (!node) {
      if (need == Need::required) missing(key, "a whole number", Unit::none);
      return;
    }
    // Takes TOML integers alone, so 4.0 is refused where number() would accept it. The range is
    // checked on the 64-bit value before the cast to int, which therefore cannot lose anything.
    const auto* whole = node->as_integer();
    if (!whole || whole->get() < 0 || whole->get() > 1000)
      wrong(node, key, "a whole number from 0 to 1000");
    value = static_cast<int>(whole->get());
  }

  void flag(const char* key, bool& value) {
    const toml::node* node = take(key);
    if (!node) return;
    if (!node->as_boolean()) wrong(node, key, "true or false");
    value = node->as_boolean()->get();
  }

  void text(const char* key, std::string& value, Need need = Need::optional) {
    const toml::node* node = take(key);
    if (!node) {
      if (need == Need::required) missing(key, "a text", Unit::none);
      return;
    }
    if (!node->as_string()) wrong(node, key, "a text in quotes");
    value = std::string(node->as_string()->get());
  }

  // One of a list of words, told by `of_name`.
  template <typename Enum, typename OfName>
  void choice(const char* key, Enum& value, OfName of_name, const char* expected, Enum = {}) {
    const toml::node* node = take(key);
    if (!node) return;
    std::optional<Enum> known;
    // A value that is not a text leaves `known` empty, so it gives the same message as an unknown
    // word, with the list of accepted ones.
    if (node->as_string()) known = of_name(node->as_string()->get());
    if (!known) wrong(node, key, expected);
    value = *known;
  }

  void material(const char* key, Material& value, MaterialKind kind) {
    // Set before looking for the key, so that a part without a material still has the kind that
    // suits it.
    value.kind = kind;
    const toml::node* node = take(key);
    if (!node) return;
    const toml::table* table = node->as_table();
    if (!table) wrong(node, key, "a table { name, type, density }");
    // The inline table gets a Reader of its own, so its messages name the part and the key, and
    // its misspelt keys are found separately.
    Reader fields(*table, owner_ + ": " + key, source_, warnings_);
    fields.text("name", value.name);
    std::string type;
    // The type has to be read before the density, whose unit depends on it: 60 is 0.06 kg/m^2 for
    // a surface but 60000 kg/m^3 for a bulk material. Without a type the kind passed by the caller
    // holds.
    fields.text("type", type);
    if (type == "bulk") value.kind = MaterialKind::bulk;
    if (type == "surface") value.kind = MaterialKind::surface;
    if (type == "line") value.kind = MaterialKind::line;
    if (!type.empty() && type != "bulk" && type != "surface" && type != "line")
      fields.wrong(table->get("type"), "type", "bulk, surface or line");
    fields.number("density", value.density, density_unit(value.kind));
    fields.report_unknown_keys();
  }

  void points(const char* key, std::vector<FinPoint>& value, Unit unit) {
    // Required without a Need argument: a freeform fin set has no other source for its outline.
    const toml::node* node = take(key);
    if (!node) missing(key, "the outline as [[x, y], ...]", unit);
    const toml::array* list = node->as_array();
    if (!list) wrong(node, key, "the outline as [[x, y], ...] in mm");
    // The list replaces what `value` held. Each entry must be an array of exactly two numbers, so
    // [[0, 0], [50, 30]] gives the points (0, 0) and (0.05, 0.03) in metres.
    value.clear();
    for (const toml::node& entry : *list) {
      const toml::array* pair = entry.as_array();
      if (!pair || pair->size() != 2) wrong(&entry, key, "points as [x, y] in mm");
      value.push_back({to_si(number_of(key, pair->get(0), unit), unit),
                       to_si(number_of(key, pair->get(1), unit), unit)});
    }
  }

  // A table under `key`, read by `fields(reader, item)` where present.
  template <typename T, typename Fields>
  void table(const char* key, std::optional<T>& item, Fields&& fields) {
    const toml::node* node = take(key);
    if (!node) return;
    const toml::table* table = node->as_table();
    if (!table) wrong(node, key, "a table");
    Reader reader(*table, owner_ + ": " + key, source_, warnings_);
    // Created once the table is known to be there, so an empty optional means that the file has no
    // such table, while an empty table gives an item with its defaults.
    item.emplace();
    fields(reader, *item);
    reader.report_unknown_keys();
  }

  // An array of tables under `key`, each read by `fields(reader, item)`.
  template <typename T, typename Fields>
  void tables(const char* key, std::vector<T>& items, Fields&& fields) {
    const toml::node* node = take(key);
    if (!node) return;
    const toml::array* list = node->as_array();
    if (!list) wrong(node, key, "an array of tables, [[" + std::string(key) + "]]");
    for (const toml::node& entry : *list) {
      const toml::table* table = entry.as_table();
      if (!table) wrong(&entry, key, "an array of tables, [[" + std::string(key) + "]]");
      // Tables at the top are named by their key alone, "stage" rather than "the design: stage";
      // deeper ones carry the owner before them. The field functions may replace this with a
      // better name.
      Reader reader(*table, owner_ == "the design" ? key : owner_ + ": " + key, source_, warnings_);
      items.emplace_back();
      // The reference from back() holds during the call because the nested fields fill the item's
      // own lists, not `items`. Code that appended to `items` from inside `fields` could leave it
      // dangling.
      fields(reader, items.back());
      reader.report_unknown_keys();
    }
  }

  // Static and public because Writer uses it too: density must be written in the same unit it will
  // be read in.
  static Unit density_unit(MaterialKind kind) {
    if (kind == MaterialKind::surface) return Unit::surface_density;
    if (kind == MaterialKind::line) return Unit::line_density;
    return Unit::bulk_density;
  }

  std::vector<std::string>& warnings() { return warnings_; }

 private:
  const toml::node* take(const char* key) {
    // Marks the key as known whether or not it is present. Fields have to fetch their node through
    // here, or report_unknown_keys would warn about a key that was in fact read.
    used_.insert(key);
    return table_.get(key);
  }

  // The unit is added to the message unless it is none: "length is missing; expected the length in
  // mm".
  [[noreturn]] void missing(const char* key, const std::string& what, Unit unit) const {
    std::string in = unit == Unit::none ? "" : " in " + std::string(unit_name(unit));
    fail(nullptr, std::string(key) + " is missing; expected " + what + in);
  }

  [[noreturn]] void wrong(const toml::node* node, const char* key,
                          const std::string& expected) const {
    fail(node, std::string(key) + " is not " + expected);
  }

  double number_of(const char* key, const toml::node* node, Unit unit) const {
    if (node) {
      // TOML allows inf and nan as floats; they are refused here so that they do not reach the
      // design. Integers are accepted, so 100 and 100.0 mean the same length.
      if (const auto* real = node->as_floating_point(); real && std::isfinite(real->get()))
        return real->get();
      if (const auto* whole = node->as_integer()) return static_cast<double>(whole->get());
    }
    std::string in = unit == Unit::none ? "" : " in " + std::string(unit_name(unit));
    wrong(node, key, "a number" + in);
  }

  const toml::table& table_;
  std::string owner_;
  const std::string& source_;
  std::vector<std::string>& warnings_;
  std::set<std::string> used_;
};

// ---- Writing ----

// A table of the file: its own keys, then its sub-tables under their headers.
struct Section {
  // Holds the full dotted path with its brackets, ready to print.
  std::string header;  // "[[stage.part]]", empty for the top
  std::vector<std::string> lines;
  std::vector<Section> children;
};

// The counterpart of Reader, with the same methods and parameters so that the field functions
// compile against either. It collects lines in a Section instead of printing them, because in TOML
// a key after a header belongs to that header's table. recovery_fields, for one, asks for the
// deployconfiguration tables before the diameter, and the diameter must still be printed first.
class Writer {
 public:
  Writer(Section& section, std::string path) : section_(section), path_(std::move(path)) {}

  static constexpr bool reading = false;
  void set_owner(const std::string&) {}

  void number(const char* key, double& value, Unit unit, Need need = Need::optional,
              const char* = nullptr) {
    // Zero stands for the default here, not the model's initial value. An optional number whose
    // member starts at something else would read back as that after a zero was left out; give such
    // a field Need::written.
    if (need == Need::optional && value == 0) return;
    put(key, number_text(value, unit));
  }

  void optional_number(const char* key, std::optional<double>& value, Unit unit,
                       const char* word = nullptr) {
    // Tests for presence, not for zero, so an override of 0 g is written and stays distinct from
    // no override. An empty value is written as its word where the field has one, and otherwise
    // left out.
    if (value)
      put(key, number_text(*value, unit));
    else if (word)
      put(key, quoted(word));
  }

  void length(const char* key, AutoLength& value, Unit unit, Need, const char*) {
    // Written whatever the Need, since an absent size reads back as automatic: a fixed 0 has to
    // appear as a number.
    if (!value.automatic) return put(key, number_text(value.value_m, unit));
    // A known automatic size keeps its figure, as "auto 12.5"; 0 means not known and gives a plain
    // "auto".
    put(key, quoted(value.value_m == 0 ? "auto" : "auto " + number_text(value.value_m, unit)));
  }

  void count(const char* key, int& value, Need need = Need::written) {
    if (need == Need::optional && value == 0) return;
    put(key, std::to_string(value));
  }

  void flag(const char* key, bool& value) {
    // False is expressed by leaving the key out, so it reads back as the model's initial value.
    if (value) put(key, "true");
  }

  void text(const char* key, std::string& value, Need need = Need::optional) {
    if (need == Need::optional && value.empty()) return;
    put(key, quoted(value));
  }

  template <typename Enum, typename OfName>
  void choice(const char* key, Enum& value, OfName of_name, const char*, Enum usual = {}) {
    // The usual value is left out, so `usual` has to equal the member's initial value in the
    // model; otherwise a file without the key would read back as something else.
    if (value == usual) return;
    // The word whose value this is: the names are asked for by value.
    (void)of_name;
    put(key, quoted(name_of(value)));
  }

  void material(const char* key, Material& value, MaterialKind) {
    // Left out when there is neither a name nor a density; the reader then falls back on the kind
    // usual for the part.
    if (value.name.empty() && value.density == 0) return;
    const char* type = value.kind == MaterialKind::surface ? "surface"
                       : value.kind == MaterialKind::line  ? "line"
                                                           : "bulk";
    // The type is written even when it is the usual one, so the density's unit can be seen beside
    // it. The whole material is one inline table on one line, which keeps it among the part's own
    // keys.
    put(key, "{ name = " + quoted(value.name) + ", type = " + quoted(type) + ", density = " +
                 number_text(value.density, Reader::density_unit(value.kind)) + " }");
  }

  void points(const char* key, std::vector<FinPoint>& value, Unit unit) {
    std::string list = "[";
    for (const FinPoint& point : value) {
      // The list starts as "[", so a size above 1 means that a point is already there and a comma
      // is due.
      list += (list.size() > 1 ? ", [" : "[") + number_text(point.x_m, unit) + ", " +
              number_text(point.y_m, unit) + "]";
    }
    put(key, list + "]");
  }

  template <typename T, typename Fields>
  void table(const char* key, std::optional<T>& item, Fields&& fields) {
    if (!item) return;
    // `child` stays valid while its Writer runs, because that Writer adds sections to the child's
    // list and not to this one.
    Section& child = section_.children.emplace_back();
    child.header = "[" + path_ + key + "]";
    // The path grows with the depth: within "stage." the key "part" gives the header
    // [[stage.part]] and the path "stage.part." for what lies below it.
    Writer writer(child, path_ + key + ".");
    fields(writer, *item);
  }

  template <typename T, typename Fields>
  void tables(const char* key, std::vector<T>& items, Fields&& fields) {
    // An empty list writes nothing and reads back as an empty list. The order of the items is the
    // order of the tables in the file.
    for (T& item : items) {
      Section& child = section_.children.emplace_back();
      child.header = "[[" + path_ + key + "]]";
      Writer writer(child, path_ + key + ".");
      fields(writer, item);
    }
  }

 private:
  void put(const char* key, const std::string& value) {
    section_.lines.push_back(std::string(key) + " = " + value);
  }

  // One overload for each enum passed to choice(). The words must be the ones the matching lookup
  // for reading accepts; a new enum needs both.
  static std::string_view name_of(Shape value) { return shape_name(value); }
  static std::string_view name_of(Finish value) { return finish_name(value); }
  static std::string_view name_of(PositionType value) { return position_name(value); }
  static std::string_view name_of(CrossSection value) { return cross_section_name(value); }
  static std::string_view name_of(DeployEvent value) { return deploy_event_name(value); }
  static std::string_view name_of(TabReference value) {
    return value == TabReference::center ? "center" : value == TabReference::end ? "end" : "front";
  }
  static std::string_view name_of(ReferenceKind value) {
    return value == ReferenceKind::custom      ? "custom"
           : value == ReferenceKind::nose_cone ? "nosecone"
                                               : "maximum";
  }

  Section& section_;
  std::string path_;
};

void render(const Section& section, std::string& out) {
  // The top section has no header, so its keys come first in the file, before any table opens.
  if (!section.header.empty()) out += "\n" + section.header + "\n";
  for (const std::string& line : section.lines) out += line + "\n";
  // Children follow their parent depth first. TOML attaches [[stage.part]] to the latest [[stage]]
  // above it, so printing all stages before their parts would hang every part on the last stage.
  for (const Section& child : section.children) render(child, out);
}

// ---- The fields, for reading and writing alike ----

std::optional<TabReference> tab_reference_of(std::string_view name) {
  // These words must match those of Writer::name_of for TabReference. Anything else gives nothing,
  // which the reader turns into an error listing the accepted words.
  if (name == "front") return TabReference::front;
  if (name == "center") return TabReference::center;
  if (name == "end") return TabReference::end;
  return std::nullopt;
}

std::optional<ReferenceKind> reference_of(std::string_view name) {
  if (name == "maximum") return ReferenceKind::maximum;
  if (name == "nosecone") return ReferenceKind::nose_cone;
  if (name == "custom") return ReferenceKind::custom;
  return std::nullopt;
}

template <typename V>
void overrides_fields(V& v, Overrides& overrides) {
  // The three figures are optional values, so that no override and an override of zero remain
  // different. The flags below say for each figure whether it covers the subcomponents as well.
  v.optional_number("overridemass", overrides.mass_kg, Unit::gram);
  v.optional_number("overridecg", overrides.cg_m, Unit::millimetre);
  v.optional_number("overridecd", overrides.cd, Unit::none);
  v.flag("overridesubcomponentsmass", overrides.mass_covers_children);
  v.flag("overridesubcomponentscg", overrides.cg_covers_children);
  v.flag("overridesubcomponentscd", overrides.cd_covers_children);
}

template <typename V>
void shoulder_fields(V& v, Shoulder& shoulder, bool aft) {
  // Fore and aft shoulders have the same four fields; the keys differ by prefix alone, which lets
  // a transition hold both in one table.
  const char* radius = aft ? "aftshoulderradius" : "foreshoulderradius";
  const char* length = aft ? "aftshoulderlength" : "foreshoulderlength";
  const char* thickness = aft ? "aftshoulderthickness" : "foreshoulderthickness";
  const char* capped = aft ? "aftshouldercapped" : "foreshouldercapped";
  v.number(radius, shoulder.radius_m, Unit::millimetre);
  v.number(length, shoulder.length_m, Unit::millimetre);
  v.number(thickness, shoulder.thickness_m, Unit::millimetre);
  v.flag(capped, shoulder.capped);
}

template <typename V>
void body_fields(V& v, Body& body, PartKind kind) {
  v.number("length", body.length_m, Unit::millimetre, Need::required, "the length");
  v.number("thickness", body.thickness_m, Unit::millimetre, Need::written);
  v.flag("filled", body.filled);
  if (kind == PartKind::body_tube) {
    v.length("radius", body.fore_radius, Unit::millimetre, Need::required, "the outer radius");
    // A tube has one radius in the file but two in the model. The copy has to follow the read and
    // takes the automatic mark along with the value. It also runs when writing, on write_toml's
    // copy of the design.
    body.aft_radius = body.fore_radius;
    return;
  }
  v.choice("shape", body.shape, shape_of_name,
           "conical, ogive, ellipsoid, power, parabolic or haack", Shape::conical);
  v.number("shapeparameter", body.shape_parameter, Unit::none);
  // A nose cone has no fore radius or fore shoulder in the file. Its base is given as the aft
  // radius and aft shoulder even when flipped; outline_of swaps the radii later.
  if (kind == PartKind::nose_cone) {
    v.flag("isflipped", body.flipped);
  } else {
    v.length("foreradius", body.fore_radius, Unit::millimetre, Need::required, "the fore radius");
  }
  v.length("aftradius", body.aft_radius, Unit::millimetre, Need::required, "the aft radius");
  if (kind == PartKind::transition) shoulder_fields(v, body.fore_shoulder, false);
  shoulder_fields(v, body.aft_shoulder, true);
}

template <typename V>
void fins_fields(V& v, Fins& fins, PartKind kind) {
  v.count("fincount", fins.count);
  // A freeform set takes its outline from its points, so it has no chord or height. An elliptical
  // set needs root chord and height, and a trapezoid set adds the tip chord and sweep below.
  if (kind == PartKind::freeform_fin_set) {
    v.points("finpoints", fins.points, Unit::millimetre);
  } else {
    v.number("rootchord", fins.root_chord_m, Unit::millimetre, Need::required, "the root chord");
    v.number("height", fins.span_m, Unit::millimetre, Need::required, "the height (span)");
  }
  if (kind == PartKind::trapezoid_fin_set) {
    v.number("tipchord", fins.tip_chord_m, Unit::millimetre, Need::required, "the tip chord");
    v.number("sweeplength", fins.sweep_m, Unit::millimetre, Need::written);
  }
  v.number("thickness", fins.thickness_m, Unit::millimetre, Need::written);
  v.choice("crosssection", fins.cross_section, cross_section_of_name, "square, rounded or airfoil",
           CrossSection::square);
  // In degrees in the file and in the design alike, hence no unit.
  v.number("cant", fins.cant_deg, Unit::none);
  v.number("tabheight", fins.tab.height_m, Unit::millimetre);
  v.number("tablength", fins.tab.length_m, Unit::millimetre);
  v.number("tabposition", fins.tab.offset_m, Unit::millimetre);
  v.choice("tabrelativeto", fins.tab.reference, tab_reference_of, "front, center or end",
           TabReference::front);
}

template <typename V>
void ring_fields(V& v, Ring& ring, PartKind kind) {
  v.number("length", ring.length_m, Unit::millimetre, Need::required, "the length");
  v.length("outerradius", ring.outer_radius, Unit::millimetre, Need::written, "the outer radius");
  // A centering ring is given by its two radii and a bulkhead has no inner radius. The other kinds
  // take either a wall thickness or an inner radius.
  if (kind == PartKind::centering_ring) {
    v.length("innerradius", ring.inner_radius, Unit::millimetre, Need::written, "the inner radius");
  } else if (kind != PartKind::bulkhead) {
    v.optional_number("thickness", ring.thickness_m, Unit::millimetre);
    // Depends on the call just above, which in reading has already filled the thickness. A
    // thickness wins: the inner radius is then not asked for, and one in the file is reported as
    // an unknown key. In writing the same test puts out one of the two.
    if (!ring.thickness_m)
      v.length("innerradius", ring.inner_radius, Unit::millimetre, Need::written,
               "the inner radius");
  }
  v.number("radialposition", ring.radial_offset_m, Unit::millimetre);
  v.count("instancecount", ring.instances);
  v.number("instanceseparation", ring.separation_m, Unit::millimetre);
  if (kind == PartKind::inner_tube) {
    v.text("clusterconfiguration", ring.cluster.configuration, Need::written);
    v.number("clusterscale", ring.cluster.scale, Unit::none, Need::written);
    v.number("clusterrotation", ring.cluster.rotation_deg, Unit::none);
  }
}

template <typename V>
void deployment_fields(V& v, Deployment& deployment) {
  // Used for the part's own deployment and again for each configuration's. The altitude is in
  // metres and the delay in seconds, so neither is converted.
  v.choice("deployevent", deployment.event, deploy_event_of_name,
           "ejection, apogee, altitude or never", DeployEvent::ejection);
  v.number("deployaltitude", deployment.altitude_m, Unit::none);
  v.number("deploydelay", deployment.delay_s, Unit::none);
}

template <typename V>
void recovery_fields(V& v, Recovery& recovery, PartKind kind) {
  v.number("packedlength", recovery.packed_length_m, Unit::millimetre, Need::written);
  v.number("packedradius", recovery.packed_radius_m, Unit::millimetre, Need::written);
  // A shock cord is stowed like the others but has no drag or deployment settings, so it leaves
  // before them; such keys on a cord are reported as unknown.
  if (kind == PartKind::shock_cord) {
    v.number("cordlength", recovery.cord_length_m, Unit::millimetre, Need::required,
             "the cord's length");
    return;
  }
  // "auto" and an absent key both leave the coefficient empty. Writing spells out "auto", so a
  // reader of the file sees that no figure was set.
  v.optional_number("cd", recovery.cd, Unit::none, "auto");
  deployment_fields(v, recovery.deployment);
  // Settings for single configurations, each tied to one by its configid. The id is required but
  // not compared here with the design's list of configurations.
  v.tables("deployconfiguration", recovery.deployments,
           [](auto& own, PerConfiguration<Deployment>& entry) {
             own.text("configid", entry.configuration_id, Need::required);
             deployment_fields(own, entry.setting);
           });
  if (kind == PartKind::parachute) {
    v.number("diameter", recovery.diameter_m, Unit::millimetre, Need::required,
             "the canopy's diameter");
    v.count("linecount", recovery.line_count);
    v.number("linelength", recovery.line_length_m, Unit::millimetre, Need::written);
    v.material("linematerial", recovery.line_material, MaterialKind::line);
  } else {
    v.number("striplength", recovery.strip_length_m, Unit::millimetre, Need::required,
             "the strip's length");
    v.number("stripwidth", recovery.strip_width_m, Unit::millimetre, Need::required,
             "the strip's width");
  }
}

template <typename V>
void ignition_fields(V& v, Ignition& ignition) {
  // Kept as free text: unlike a deploy event it is not checked against a list of words here.
  v.text("ignitionevent", ignition.event, Need::written);
  v.number("ignitiondelay", ignition.delay_s, Unit::none);
  v.number("ignitionaltitude", ignition.altitude_m, Unit::none);
}

template <typename V>
void mount_fields(V& v, MotorMount& mount) {
  v.number("overhang", mount.overhang_m, Unit::millimetre, Need::written);
  ignition_fields(v, mount.ignition);
  // One table per configuration. The designation is required while the manufacturer may be left
  // out; a delay of "none" leaves the optional empty, which is different from a delay of 0 s.
  v.tables("motor", mount.motors, [](auto& own, PerConfiguration<MotorChoice>& entry) {
    MotorChoice& motor = entry.setting;
    own.text("configid", entry.configuration_id, Need::required);
    own.text("manufacturer", motor.manufacturer);
    own.text("designation", motor.designation, Need::required);
    own.optional_number("delay", motor.delay_s, Unit::none, "none");
    own.number("diameter", motor.diameter_m, Unit::millimetre, Need::written);
    own.number("length", motor.length_m, Unit::millimetre, Need::written);
  });
  v.tables("ignitionconfiguration", mount.ignitions,
           [](auto& own, PerConfiguration<Ignition>& entry) {
             own.text("configid", entry.configuration_id, Need::required);
             ignition_fields(own, entry.setting);
           });
}

// The shape of the part's kind, made empty for the reader to fill.
PartShape empty_shape(PartKind kind, const std::string& element) {
  // Must agree with the switch in shape_fields: the type made here is the one that function asks
  // the part for. A new kind of part needs a case in both.
  switch (kind) {
    case PartKind::nose_cone:
    case PartKind::body_tube:
    case PartKind::transition:
      return Body{};
    case PartKind::trapezoid_fin_set:
    case PartKind::elliptical_fin_set:
    case PartKind::freeform_fin_set:
      return Fins{};
    case PartKind::tube_fin_set:
      return TubeFins{};
    case PartKind::launch_lug:
      return LaunchLug{};
    case PartKind::rail_button:
      return RailButton{};
    case PartKind::inner_tube:
    case PartKind::tube_coupler:
    case PartKind::centering_ring:
    case PartKind::bulkhead:
    case PartKind::engine_block:
      return Ring{};
    case PartKind::mass_component:
      return MassItem{};
    case PartKind::parachute:
    case PartKind::streamer:
    case PartKind::shock_cord:
      return Recovery{};
    case PartKind::unmodelled:
      break;
  }
  // Keeps the type's name from the file, so that part_fields can write it back unchanged.
  return Unmodelled{element, std::nullopt, 0};
}

template <typename V>
void shape_fields(V& v, Part& part) {
  // Sends the part to the fields of its kind. When reading, part.shape must already have been made
  // by empty_shape.
  switch (part.kind) {
    case PartKind::nose_cone:
    case PartKind::body_tube:
    case PartKind::transition:
      return body_fields(v, part.as<Body>(), part.kind);
    case PartKind::trapezoid_fin_set:
    case PartKind::elliptical_fin_set:
    case PartKind::freeform_fin_set:
      return fins_fields(v, part.as<Fins>(), part.kind);
    case PartKind::tube_fin_set: {
      TubeFins& fins = part.as<TubeFins>();
      v.count("fincount", fins.count);
      v.number("length", fins.length_m, Unit::millimetre, Need::required, "the length");
      v.length("outerradius", fins.outer_radius, Unit::millimetre, Need::written,
               "the outer radius");
      v.number("thickness", fins.thickness_m, Unit::millimetre, Need::written);
      return;
    }
    case PartKind::launch_lug: {
      LaunchLug& lug = part.as<LaunchLug>();
      v.number("radius", lug.outer_radius_m, Unit::millimetre, Need::required, "the radius");
      v.number("thickness", lug.thickness_m, Unit::millimetre, Need::written);
      v.number("length", lug.length_m, Unit::millimetre, Need::required, "the length");
      v.count("instancecount", lug.instances);
      v.number("instanceseparation", lug.separation_m, Unit::millimetre);
      return;
    }
    case PartKind::rail_button: {
      RailButton& button = part.as<RailButton>();
      v.number("outerdiameter", button.outer_diameter_m, Unit::millimetre, Need::required,
               "the outer diameter");
      v.number("innerdiameter", button.inner_diameter_m, Unit::millimetre);
      v.number("height", button.height_m, Unit::millimetre, Need::required, "the height");
      v.number("baseheight", button.base_height_m, Unit::millimetre);
      v.number("flangeheight", button.flange_height_m, Unit::millimetre);
      v.count("instancecount", button.instances);
      v.number("instanceseparation", button.separation_m, Unit::millimetre);
      return;
    }
    case PartKind::inner_tube:
    case PartKind::tube_coupler:
    case PartKind::centering_ring:
    case PartKind::bulkhead:
    case PartKind::engine_block:
      return ring_fields(v, part.as<Ring>(), part.kind);
    case PartKind::mass_component: {
      MassItem& item = part.as<MassItem>();
      // The mass is what this part is for, so it must be given; the packed sizes may be absent and
      // are always written.
      v.number("mass", item.mass_kg, Unit::gram, Need::required, "the mass");
      v.number("packedlength", item.packed_length_m, Unit::millimetre, Need::written);
      v.number("packedradius", item.packed_radius_m, Unit::millimetre, Need::written);
      return;
    }
    case PartKind::parachute:
    case PartKind::streamer:
    case PartKind::shock_cord:
      return recovery_fields(v, part.as<Recovery>(), part.kind);
    case PartKind::unmodelled: {
      Unmodelled& unmodelled = part.as<Unmodelled>();
      // Optional, so a part whose mass is not known stays distinct from one of zero mass.
      v.optional_number("mass", unmodelled.mass_kg, Unit::gram);
      v.number("length", unmodelled.length_m, Unit::millimetre);
      return;
    }
  }
}

template <typename V>
void part_fields(V& v, Part& part) {
  std::string type;
  // In writing, the type comes from the part: the element's own name for an unmodelled one, else
  // the name of its kind. In reading, `type` starts empty and the next call fills it.
  if constexpr (!V::reading)
    type = part.kind == PartKind::unmodelled ? part.as<Unmodelled>().element
                                             : std::string(element_name(part.kind));
  v.text("type", type, Need::required);
  v.text("name", part.name, Need::written);
  // Has to be if constexpr: Writer has no line() or warnings(), so this block must not be compiled
  // for it.
  if constexpr (V::reading) {
    part.line = v.line();
    // A type that is not recognised is no error: the part becomes unmodelled and a warning says
    // so. Kind and shape are settled here, before the fields below that depend on them.
    part.kind = kind_of_element(type).value_or(PartKind::unmodelled);
    part.shape = empty_shape(part.kind, type);
    // From here on messages name the part itself instead of its place among the tables, which is
    // why the name is read before any field that can fail on its value.
    v.set_owner(part_label(part));
    if (part.kind == PartKind::unmodelled)
      v.warnings().push_back(part_label(part) +
                             " is not modelled: its mass counts, its aerodynamics do not");
  }
  v.choice("position", part.placement.type, position_of_name,
           "top, middle, bottom, after or absolute", PositionType::after);
  v.number("offset", part.placement.offset_m, Unit::millimetre);
  // The kind to assume where the file names no type: canopies and streamers are sheet, cords are
  // line, and the rest is bulk. A type in the file takes precedence.
  MaterialKind material = MaterialKind::bulk;
  if (part.kind == PartKind::parachute || part.kind == PartKind::streamer)
    material = MaterialKind::surface;
  if (part.kind == PartKind::shock_cord) material = MaterialKind::line;
  v.material("material", part.material, material);
  v.choice("finish", part.finish, finish_of_name,
           "rough, roughunfinished, unfinished, normal, smooth, optimum, polished, "
           "finishpolished or mirror",
           Finish::normal);
  overrides_fields(v, part.overrides);
  shape_fields(v, part);
  // Asked of every kind of part, so whether a part is a mount is told by the presence of this
  // table and not by its kind.
  v.table("motormount", part.mount, [](auto& own, MotorMount& mount) { mount_fields(own, mount); });
  // The recursion that gives the tree of parts, [[stage.part.part]] and deeper. The lambda takes
  // `auto&` so that it fits a Reader as well as a Writer.
  v.tables("part", part.children, [](auto& own, Part& child) { part_fields(own, child); });
}

template <typename V>
void separation_fields(V& v, Separation& separation) {
  v.text("separationevent", separation.event, Need::written);
  v.number("separationdelay", separation.delay_s, Unit::none);
}

template <typename V>
void stage_fields(V& v, Stage& stage) {
  if constexpr (V::reading) stage.line = v.line();
  v.text("name", stage.name, Need::written);
  // Follows the name, which it needs; errors and warnings of the stage's own fields then say which
  // stage they mean.
  if constexpr (V::reading) v.set_owner("stage '" + stage.name + "'");
  separation_fields(v, stage.separation);
  // Exceptions to the separation above for single configurations, in the same two fields plus the
  // configuration's id.
  v.tables("separationconfiguration", stage.separations,
           [](auto& own, PerConfiguration<Separation>& entry) {
             own.text("configid", entry.configuration_id, Need::required);
             separation_fields(own, entry.setting);
           });
  overrides_fields(v, stage.overrides);
  v.tables("part", stage.parts, [](auto& own, Part& part) { part_fields(own, part); });
}

template <typename V>
void results_fields(V& v, StoredResults& results) {
  // Each result is optional, so a figure that was not stored stays absent instead of turning into
  // 0. Most are in the design's unit already; masses are in grams and the centre of gravity in
  // millimetres, like those of the parts.
  v.optional_number("maxaltitude", results.max_altitude_m, Unit::none);
  v.optional_number("maxvelocity", results.max_velocity_m_s, Unit::none);
  v.optional_number("maxacceleration", results.max_acceleration_m_s2, Unit::none);
  v.optional_number("maxmach", results.max_mach, Unit::none);
  v.optional_number("timetoapogee", results.time_to_apogee_s, Unit::none);
  v.optional_number("flighttime", results.flight_time_s, Unit::none);
  v.optional_number("launchrodvelocity", results.launch_rod_velocity_m_s, Unit::none);
  v.optional_number("groundhitvelocity", results.ground_hit_velocity_m_s, Unit::none);
  v.optional_number("deploymentvelocity", results.deployment_velocity_m_s, Unit::none);
  v.optional_number("optimumdelay", results.optimum_delay_s, Unit::none);
  v.optional_number("launchmass", results.launch_mass_kg, Unit::gram);
  v.optional_number("launchmotormass", results.launch_motor_mass_kg, Unit::gram);
  v.optional_number("launchcg", results.launch_cg_m, Unit::millimetre);
  v.optional_number("launchinertia", results.launch_inertia_kg_m2, Unit::none);
}

template <typename V>
void simulation_fields(V& v, Simulation& simulation) {
  v.text("name", simulation.name, Need::required);
  if constexpr (V::reading) v.set_owner("simulation '" + simulation.name + "'");
  v.text("configid", simulation.configuration_id, Need::written);
  LaunchConditions& conditions = simulation.conditions;
  // Launch conditions are in metres, not in the millimetres of the parts: a rod of 1 m is written
  // as 1.
  v.number("launchrodlength", conditions.rod_length_m, Unit::none, Need::written);
  v.number("launchrodangle", conditions.rod_angle_deg, Unit::none, Need::written);
  v.number("launchroddirection", conditions.rod_direction_deg, Unit::none, Need::written);
  v.number("windaverage", conditions.wind_average_m_s, Unit::none, Need::written);
  v.number("windturbulence", conditions.wind_turbulence, Unit::none);
  v.number("launchaltitude", conditions.launch_altitude_m, Unit::none, Need::written);
  v.number("launchlatitude", conditions.latitude_deg, Unit::none, Need::written);
  // Optional values: absent, they stay empty. Given, 15 becomes 288.15 K and 1013.25 becomes
  // 101325 Pa.
  v.optional_number("launchtemperature", conditions.temperature_k, Unit::celsius);
  v.optional_number("launchpressure", conditions.pressure_pa, Unit::hectopascal);
  v.number("timestep", conditions.time_step_s, Unit::none, Need::written);
  v.table("flightdata", simulation.results,
          [](auto& own, StoredResults& results) { results_fields(own, results); });
}

template <typename V>
void design_fields(V& v, Design& design) {
  v.text("name", design.name, Need::written);
  v.text("designer", design.designer);
  v.choice("referencetype", design.reference, reference_of, "maximum, nosecone or custom",
           ReferenceKind::maximum);
  // The reference type has to be read first. With any other type the diameter is not asked for, so
  // a customreference left in the file is reported as unknown and none is written.
  if (design.reference == ReferenceKind::custom)
    v.number("customreference", design.custom_reference_m, Unit::millimetre, Need::required,
             "the reference diameter");
  v.tables("configuration", design.configurations, [](auto& own, Configuration& configuration) {
    own.text("id", configuration.id, Need::required);
    own.text("name", configuration.name);
    own.flag("default", configuration.is_default);
  });
  v.tables("stage", design.stages, [](auto& own, Stage& stage) { stage_fields(own, stage); });
  v.tables("simulation", design.simulations,
           [](auto& own, Simulation& simulation) { simulation_fields(own, simulation); });
}

}  // namespace

Design parse_toml(std::string_view text, const std::string& source) {
  toml::table document;
  try {
    // The parser throws on malformed text; the handler turns that into a DesignError, so callers
    // meet one kind of error whether the syntax or a value is wrong.
    document = toml::parse(text, source);
  } catch (const toml::parse_error& error) {
    throw DesignError(source + ": line " + std::to_string(error.source().begin.line) +
                      ": unreadable TOML (" + std::string(error.description()) + ")");
  }
  Design design;
  design.source = source;
  std::vector<std::string> warnings;
  // `document`, `source` and `warnings` are declared outside the Reader because it and its nested
  // Readers refer to them throughout.
  Reader reader(document, "the design", source, warnings);
  design_fields(reader, design);
  reader.report_unknown_keys();
  // Moved once the last key has been checked; nothing may use the Reader after this. The parts are
  // not laid out yet, which parse_design does next.
  design.warnings = std::move(warnings);
  return design;
}

std::string write_toml(const Design& design) {
  // The field functions take their items by non-const reference, since they also read, and
  // body_fields assigns the aft radius. The copy keeps the caller's design unchanged.
  Design copy = design;
  Section top;
  Writer writer(top, "");
  design_fields(writer, copy);
  // TOML comments, which the parser skips, so the units are stated for people without affecting
  // what is read back. A change of unit in the field functions must be repeated here.
  std::string out =
      "# A rocket's design for volo-sim. Part sizes in mm, masses in g, densities in g/cm^3\n"
      "# (bulk), g/m^2 (surface) or g/m (line), angles in degrees, times in s; launch\n"
      "# conditions in m, m/s, degrees Celsius and hPa.\n";
  // Printed after all fields have run, when each section has its complete set of keys. The
  // design's source, warnings and line numbers are not among the fields, so they do not appear in
  // the text.
  render(top, out);
  return out;
}

}  // namespace volo::design
