// Standard output (or another file) written a whole row at a time: rows are
// gathered and written in large blocks straight to the file descriptor, so
// that what went out always ends at a whole row when the output stops. When a
// write fails (a full disk, a file-size limit), a regular file is cut back to
// the end of the last whole row it holds, and the error names the output and
// says how many rows were written.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace volo::vsim {

class RowOutput {
 public:
  // Standard output: writes out what its buffer holds first.
  RowOutput();
  // The open file `fd`, named `name` in the errors (not closed here).
  RowOutput(int fd, std::string name);
  RowOutput(const RowOutput&) = delete;
  RowOutput& operator=(const RowOutput&) = delete;

  // Text around the rows (a header, a footer).
  void text(std::string_view bytes) { add(bytes, false); }
  void row(std::string_view bytes) { add(bytes, true); }
  // Writes what is gathered. A failed write is a Failure (input_output)
  // that names standard output and the rows written.
  void flush();

  // The rows that went out whole.
  std::size_t rows_written() const { return rows_written_; }

 private:
  struct Piece {
    std::size_t end;  // in pending_
    bool row;
  };
  void add(std::string_view bytes, bool row);
  [[noreturn]] void fail(int error, std::size_t written);

  int fd_;
  std::string name_;
  std::string pending_;
  std::vector<Piece> pieces_;
  std::size_t rows_written_ = 0;
};

}  // namespace volo::vsim
