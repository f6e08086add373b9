/*
 * Splits a byte stream into CSV records by looking at one byte at a time. get() hands out bytes
 * from a buffer that it refills from the stream, and next() builds fields from them until a line
 * end or the end of the input closes the record. A byte read ahead is given back by stepping
 * position_ back, which works even right after a refill because get() has just advanced it. line_
 * follows the input, while record_line_ stays at the start of the current record.
 */
#include "volo-sim/csv_reader.h"

#include <cerrno>
#include <cstring>

#include "volo-sim/failure.h"

namespace volo::vsim {
namespace {

// Lies outside 0 to 255, so no byte can be taken for it.
constexpr int end_of_input = -1;
constexpr std::size_t buffer_size = 1 << 16;

}  // namespace

CsvReader::CsvReader(std::FILE* file, std::string name)
    : file_(file), name_(std::move(name)), buffer_(buffer_size) {}

int CsvReader::get() {
  if (position_ == filled_) {
    if (at_end_) return end_of_input;
    // fread need not set errno, so it is zeroed here; if it is still zero after a failure, the
    // message says "read failed" and not some older error.
    errno = 0;
    filled_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
    position_ = 0;
    bytes_read_.fetch_add(filled_, std::memory_order_relaxed);
    // A short but non-empty read is served first; only a read of nothing is sorted into an error
    // or the end.
    if (filled_ == 0) {
      if (std::ferror(file_)) {
        const int error = errno;
        fail_input_output(name_ + ": cannot be read: " +
                          (error != 0 ? std::strerror(error) : "read failed"));
      }
      at_end_ = true;
      return end_of_input;
    }
  }
  // Without the unsigned cast a byte such as 0xFF could come out as -1 and look like the end.
  return static_cast<unsigned char>(buffer_[position_++]);
}

void CsvReader::fail(const std::string& what, std::size_t line) const {
  fail_input_output(name_ + ":" + std::to_string(line) + ": " + what);
}

bool CsvReader::next(std::vector<std::string>& fields) {
  fields.clear();
  if (first_) {
    first_ = false;
    // A byte order mark: EF BB BF.
    int c = get();
    if (c == 0xEF) {
      if (get() != 0xBB || get() != 0xBF) fail("the text is not CSV (a stray 0xEF byte)", 1);
    } else if (c != end_of_input) {
      --position_;
    }
  }

  for (;;) {
    int c = get();
    if (c == end_of_input) return false;
    if (c == '\n') {
      ++line_;
      continue;  // an empty line
    }
    if (c == '\r') {
      const int after = get();
      if (after == '\n') {
        ++line_;
        continue;
      }
      if (after != end_of_input) --position_;
      // A lone CR ends nothing; it is kept as text below.
    }
    record_line_ = line_;
    std::size_t size = 0;
    std::string field;
    bool quoted = false;    // the field began with a quote
    bool in_quotes = false; // inside its quotes
    bool after_quotes = false;
    auto finish_field = [&] {
      fields.push_back(std::move(field));
      field.clear();
      quoted = in_quotes = after_quotes = false;
    };
    for (;; c = get()) {
      if (++size > record_limit) {
        fail("a record longer than " + std::to_string(record_limit) +
                 " bytes (a quote left open?)",
             record_line_);
      }
      if (in_quotes) {
        if (c == end_of_input) fail("a quoted field is not closed before the end", record_line_);
        if (c == '"') {
          const int after = get();
          if (after == '"') {
            field += '"';
          } else {
            if (after != end_of_input) --position_;
            in_quotes = false;
            after_quotes = true;
          }
          continue;
        }
        if (c == '\n') ++line_;
        field += static_cast<char>(c);
        continue;
      }
      if (c == ',' ) {
        finish_field();
        continue;
      }
      if (c == '\n' || c == end_of_input) {
        if (c == '\n') ++line_;
        // The CR of a CR LF was taken as text, so it is dropped here: a,b CR LF gives a and b. A
        // quoted field keeps a CR inside its quotes as data.
        if (!quoted && !field.empty() && field.back() == '\r') field.pop_back();
        finish_field();
        return true;
      }
      if (c == '\r' && after_quotes) continue;  // CR LF after a closing quote
      if (after_quotes) {
        if (c == ' ' || c == '\t') continue;
        fail("expected a comma or the end of the line after a closing quote, found '" +
                 std::string(1, static_cast<char>(c)) + "'",
             line_);
      }
      // A quote opens a quoted field at its start (after blanks); inside the
      // text of an unquoted field it is a plain character (25" tube).
      if (c == '"' && field.find_first_not_of(" \t") == std::string::npos) {
        // Blanks before the opening quote are not part of the value.
        field.clear();
        quoted = in_quotes = true;
        continue;
      }
      field += static_cast<char>(c);
    }
  }
}

}  // namespace volo::vsim
