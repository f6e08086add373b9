// CSV records read one at a time from a file descriptor, as the common
// spreadsheet forms write them: fields separated by commas (or semicolons,
// as spreadsheets in many European locales write them), a field in double
// quotes may hold separators, line ends and doubled quotes; records end with
// LF or CR LF. A UTF-8 byte order mark before the first record is dropped.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace volo::vsim {

struct CsvRecord {
  std::vector<std::string> fields;
  std::size_t line = 0;  // where the record began (from 1)
  // Why the record could not be read; then `fields` are the text of the line
  // it began on, split at every separator.
  std::string problem;
};

class CsvReader {
 public:
  // Reads `fd` (not closed here); `name` names it in errors. Without a
  // separator, it is the one of ',' and ';' that the first record holds more
  // of outside quotes (',' when as many).
  CsvReader(int fd, std::string name, std::optional<char> separator = std::nullopt);

  // The next record; false at the end of the input. Lines that are empty
  // are skipped; a quote inside the text of an unquoted field is kept as it
  // stands. A record that cannot be read (a quoted field still open at the
  // end of the input, text after a closing quote, a record longer than the
  // limit) is returned with its problem, and reading goes on at the line
  // after the one it began on. A read error is a Failure (input_output).
  bool next(CsvRecord& record);

  // The separator, once the first record has been read.
  char separator() const { return separator_.value_or(','); }

  // Reading ends, as at the end of the input, once `fd` can be read (a pipe
  // that a signal handler writes to), so that a read waiting for input
  // stops too. Records not yet whole are then dropped.
  void stop_when_readable(int fd) { stop_fd_ = fd; }
  // Whether reading ended that way.
  bool stopped() const { return stopped_; }

  // The bytes read from the file so far; may be asked from any thread.
  std::uint64_t bytes_read() const { return bytes_read_.load(std::memory_order_relaxed); }

  static constexpr std::size_t record_limit = 1 << 20;  // bytes

 private:
  int get();
  void unget() { --position_; }
  bool refill();
  void push_back(std::string_view bytes);
  void detect_separator();
  // Reads one record into `record`; its problem when it cannot be read.
  std::string read_record(CsvRecord& record, int first);
  void resynchronize(CsvRecord& record, std::string problem);

  int fd_;
  std::string name_;
  std::optional<char> separator_;
  int stop_fd_ = -1;
  bool stopped_ = false;
  // The bytes to read: those pushed back to be read again, then the file's.
  std::vector<char> buffer_;
  std::size_t position_ = 0;
  std::size_t filled_ = 0;
  bool at_end_ = false;
  bool first_ = true;
  std::size_t line_ = 1;
  // The bytes of the record being read: those of earlier buffer fills, then
  // the buffer's from mark_ on.
  bool recording_ = false;
  std::string raw_;
  std::size_t mark_ = 0;
  std::atomic<std::uint64_t> bytes_read_ = 0;
};

}  // namespace volo::vsim
