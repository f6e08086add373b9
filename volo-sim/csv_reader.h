// CSV records read one at a time from a stream, as the common spreadsheet
// form writes them: fields separated by commas, a field in double quotes may
// hold commas, line ends and doubled quotes; records end with LF or CR LF.
// A UTF-8 byte order mark before the first record is dropped.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace volo::vsim {

class CsvReader {
 public:
  // Reads `file` (not closed here); `name` names it in errors.
  CsvReader(std::FILE* file, std::string name);

  // The next record's fields; false at the end of the input. Lines that are
  // empty are skipped; a quote inside the text of an unquoted field is kept
  // as it stands. A quoted field still open at the end of the input, text
  // after a closing quote, a record longer than the limit, or a read error is
  // a Failure (input_output) naming the line.
  bool next(std::vector<std::string>& fields);

  // The bytes read from the file so far; may be asked from any thread.
  std::uint64_t bytes_read() const { return bytes_read_.load(std::memory_order_relaxed); }

  // The line on which the record last returned began (from 1).
  std::size_t record_line() const { return record_line_; }

  static constexpr std::size_t record_limit = 1 << 20;  // bytes

 private:
  int get();
  [[noreturn]] void fail(const std::string& what, std::size_t line) const;

  std::FILE* file_;
  std::string name_;
  std::vector<char> buffer_;
  std::size_t position_ = 0;
  std::size_t filled_ = 0;
  bool at_end_ = false;
  bool first_ = true;
  std::size_t line_ = 1;
  std::size_t record_line_ = 0;
  std::atomic<std::uint64_t> bytes_read_ = 0;
};

}  // namespace volo::vsim
