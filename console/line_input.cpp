// The input statement and the conversion of its entry line.
//
// A number item is either a hexadecimal or octal number introduced by an
// ampersand, or a decimal number in which blanks may stand anywhere. Its value
// is rounded to double and then stored as binary32 through the selected
// arithmetic, so an entry gives the same bits as the same constant assigned by
// the program. A text item is a quoted run of bytes or the bytes up to the next
// comma. A line that does not fit is redone; an overflow or a suffix that does
// not fit the number is reported and then redone.
#include "console/line_input.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <system_error>

#include "console/line_editor.h"
#include "console/run.h"
#include "console/text_screen.h"

namespace volo {
namespace {

constexpr int end_of_line = -1;

// Digits of a decimal number that take part in its value; the rest only move
// the point.
constexpr std::size_t significant_digit_limit = 18;
constexpr int exponent_limit = 32767;

// The entry line with a read position.
class EntryReader {
 public:
  explicit EntryReader(std::string_view line) : line_(line) {}

  // The byte at the read position, or end_of_line.
  int peek() const {
    return position_ < line_.size() ? static_cast<unsigned char>(line_[position_]) : end_of_line;
  }
  void advance() { ++position_; }
  bool at_end() const { return position_ >= line_.size(); }

  void skip_blanks() {
    while (peek() == ' ') advance();
  }
  // Blanks, tabs and line feeds: what is skipped before an item.
  void skip_item_space() {
    while (peek() == ' ' || peek() == '\t' || peek() == '\n') advance();
  }
  // What a decimal number skips anywhere inside it: blanks, tabs, line feeds
  // and CRs.
  void skip_number_space() {
    while (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r') advance();
  }

  // The bytes from the read position up to `end` (not included); the read
  // position moves to `end`.
  std::string_view take_until(std::size_t end) {
    std::string_view taken = line_.substr(position_, end - position_);
    position_ = end;
    return taken;
  }
  // Where the byte `c` next stands from the read position on, or the end of
  // the line when it does not.
  std::size_t find(char c) const {
    std::size_t found = line_.find(c, position_);
    return found == std::string_view::npos ? line_.size() : found;
  }

 private:
  std::string_view line_;
  std::size_t position_ = 0;
};

// A number read from the line, before it is stored.
struct NumberReading {
  std::optional<double> value;  // empty when it is beyond the double range
  bool point_or_exponent = false;
};

// One item's result: its value, or the error that its conversion raised.
struct ItemResult {
  ItemValue value;
  int error_number = 0;
};

bool is_digit(int c) { return c >= '0' && c <= '9'; }

// The value of `c` as a digit in `radix` (8 or 16), or -1.
int radix_digit(int c, int radix) {
  int digit = -1;
  if (c >= '0' && c <= '9')
    digit = c - '0';
  else if (c >= 'A' && c <= 'F')
    digit = c - 'A' + 10;
  else if (c >= 'a' && c <= 'f')
    digit = c - 'a' + 10;
  return digit < radix ? digit : -1;
}

// After the ampersand: H for hexadecimal, O or nothing for octal, then the
// digits without blanks. Up to 16 bits the value is a signed 16-bit number, up
// to 32 bits a signed 32-bit one. A wider value has no value of its own here:
// it is reported as an overflow.
NumberReading read_radix_number(EntryReader& reader) {
  int radix = 8;
  if (reader.peek() == 'H' || reader.peek() == 'h') {
    radix = 16;
    reader.advance();
  } else if (reader.peek() == 'O' || reader.peek() == 'o') {
    reader.advance();
  }
  std::uint64_t magnitude = 0;
  bool too_wide = false;
  for (int digit; (digit = radix_digit(reader.peek(), radix)) >= 0; reader.advance()) {
    if (too_wide) continue;  // the digits still belong to the number
    magnitude = magnitude * radix + digit;
    too_wide = magnitude > 0xFFFFFFFFu;
  }
  if (too_wide) return {};
  const std::int32_t value = magnitude <= 0xFFFFu
                                 ? static_cast<std::int16_t>(static_cast<std::uint16_t>(magnitude))
                                 : static_cast<std::int32_t>(static_cast<std::uint32_t>(magnitude));
  return {static_cast<double>(value), false};
}

// The double nearest to digits × 10^power, where `digits` has no leading zero;
// empty when it is beyond the double range. A value too small for a double
// is 0.
std::optional<double> decimal_value(const std::string& digits, int power) {
  // The value lies in [10^(magnitude - 1), 10^magnitude).
  const long magnitude = static_cast<long>(digits.size()) + power;
  if (magnitude > 310) return std::nullopt;
  if (magnitude < -330) return 0.0;
  const std::string text = digits + "e" + std::to_string(power);
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error == std::errc::result_out_of_range) {
    if (magnitude > 0) return std::nullopt;
    return 0.0;
  }
  return value;
}

// A decimal number: sign, digits with at most one point, then an optional
// exponent letter E or D with its own sign and digits. Blanks, tabs, line
// feeds and CRs inside are skipped. The exponent letter belongs to the number
// even without digits after it; an exponent beyond 32767 in magnitude counts
// as 32767. The value comes from the first 18 significant digits; integer
// digits beyond them still raise the power of ten.
NumberReading read_decimal_number(EntryReader& reader) {
  NumberReading reading;
  bool negative = false;
  reader.skip_number_space();
  if (reader.peek() == '+' || reader.peek() == '-') {
    negative = reader.peek() == '-';
    reader.advance();
  }

  bool any_digit = false;
  bool seen_point = false;
  std::string digits;  // significant digits, the first one nonzero
  int power = 0;       // the value is digits × 10^power
  for (;;) {
    reader.skip_number_space();
    const int c = reader.peek();
    if (is_digit(c)) {
      any_digit = true;
      if (digits.empty() && c == '0') {
        if (seen_point) --power;
      } else if (digits.size() < significant_digit_limit) {
        digits.push_back(static_cast<char>(c));
        if (seen_point) --power;
      } else if (!seen_point) {
        ++power;
      }
    } else if (c == '.' && !seen_point) {
      seen_point = true;
    } else {
      break;
    }
    reader.advance();
  }

  const int letter = reader.peek();
  if (letter == 'E' || letter == 'e' || letter == 'D' || letter == 'd') {
    reader.advance();
    reader.skip_number_space();
    bool exponent_negative = false;
    if (reader.peek() == '+' || reader.peek() == '-') {
      exponent_negative = reader.peek() == '-';
      reader.advance();
    }
    int exponent = 0;
    for (;;) {
      reader.skip_number_space();
      if (!is_digit(reader.peek())) break;
      exponent = exponent * 10 + (reader.peek() - '0');
      if (exponent > exponent_limit) exponent = exponent_limit;
      reader.advance();
    }
    power += exponent_negative ? -exponent : exponent;
    reading.point_or_exponent = true;
  }
  if (seen_point) reading.point_or_exponent = true;

  if (!any_digit) {
    reading.value = 0.0;
  } else if (digits.empty()) {
    reading.value = negative ? -0.0 : 0.0;
  } else {
    reading.value = decimal_value(digits, power);
    if (reading.value && negative) reading.value = -*reading.value;
  }
  return reading;
}

// Whether a % or & suffix fits the number: written without point and
// exponent, and in the range of the integer type that the suffix names.
bool integer_suffix_fits(const NumberReading& reading, double lowest, double highest) {
  return !reading.point_or_exponent && reading.value && *reading.value >= lowest &&
         *reading.value <= highest;
}

ItemResult convert_number_item(EntryReader& reader) {
  reader.skip_item_space();
  NumberReading reading;
  if (reader.peek() == '&') {
    reader.advance();
    reading = read_radix_number(reader);
  } else {
    reading = read_decimal_number(reader);
    reader.skip_number_space();  // blanks inside a decimal number may precede its suffix
  }

  // A suffix that does not fit is reported even when the value would also
  // overflow.
  switch (reader.peek()) {
    case '!':
    case '#':
      reader.advance();
      break;
    case '%':
      reader.advance();
      if (!integer_suffix_fits(reading, -32768.0, 32767.0))
        return {Single{}, errors::type_mismatch};
      break;
    case '&':
      reader.advance();
      if (!integer_suffix_fits(reading, -2147483648.0, 2147483647.0)) {
        return {Single{}, errors::type_mismatch};
      }
      break;
    default:
      break;
  }

  if (!reading.value) return {Single{}, errors::overflow};
  const StoreResult stored = arithmetic().store(extended_from_double(*reading.value));
  if (stored.overflow) return {Single{}, errors::overflow};
  return {Single::from_bits(stored.bits), 0};
}

// A quoted run up to the next double quote (or the end of the line), kept as
// it stands; otherwise the bytes up to the next comma without their trailing
// blanks.
ItemResult convert_text_item(EntryReader& reader) {
  reader.skip_item_space();
  if (reader.peek() == '"') {
    reader.advance();
    TextValue text(reader.take_until(reader.find('"')));
    if (!reader.at_end()) reader.advance();  // the closing quote
    return {std::move(text), 0};
  }
  std::string_view text = reader.take_until(reader.find(','));
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return {TextValue(text), 0};
}

std::vector<ItemValue> run_input_statement(std::string_view prompt,
                                           std::span<const ItemType> types) {
  for (;;) {
    screen_put_text(prompt);
    const std::string line = edit_line();
    screen_put_char(0x0D);
    // With standard output redirected that CR went there; the entry was
    // echoed on the display, whose cursor goes to the next row as well.
    if (screen_output_redirected() && !screen_input_redirected()) screen_put_glyph(0x0D);

    EntryConversion conversion = convert_entry_line(line, types);
    if (conversion.outcome == EntryOutcome::accepted) return std::move(conversion.values);

    if (conversion.outcome == EntryOutcome::error) {
      screen_put_char(0x0D);
      screen_put_text(message_text(MessageKind::numbered_error, conversion.error_number));
    }
    screen_put_char(0x0D);
    screen_put_text(message_text(MessageKind::notice, notices::redo_from_start));
    screen_put_char(0x0D);
  }
}

}  // namespace

EntryConversion convert_entry_line(std::string_view line, std::span<const ItemType> types) {
  EntryReader reader(line);
  EntryConversion conversion;
  for (std::size_t i = 0; i < types.size(); ++i) {
    ItemResult item =
        types[i] == ItemType::number ? convert_number_item(reader) : convert_text_item(reader);
    if (item.error_number != 0) {
      return {EntryOutcome::error, {}, item.error_number};
    }
    conversion.values.push_back(std::move(item.value));

    reader.skip_blanks();
    const bool last = i + 1 == types.size();
    if (last ? !reader.at_end() : reader.peek() != ',') return {EntryOutcome::redo, {}, 0};
    if (!last) reader.advance();
  }
  conversion.outcome = EntryOutcome::accepted;
  return conversion;
}

[[gnu::noinline]] void input_number(std::string_view prompt, Single& variable) {
  note_statement_place(VOLO_CALLER_PLACE());
  static constexpr ItemType types[] = {ItemType::number};
  variable = std::get<Single>(run_input_statement(prompt, types).front());
}

[[gnu::noinline]] void input_text(std::string_view prompt, TextValue& variable) {
  note_statement_place(VOLO_CALLER_PLACE());
  static constexpr ItemType types[] = {ItemType::text};
  variable = std::get<TextValue>(std::move(run_input_statement(prompt, types).front()));
}

}  // namespace volo
