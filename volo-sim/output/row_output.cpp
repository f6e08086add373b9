/*
 * Gathers pieces of output and writes them straight to a file descriptor in blocks, counting the
 * rows that went out. add() notes where each piece ends, and flush() writes the block. If a write
 * fails, fail() uses those ends to count the whole rows, cut a torn piece off a regular file and
 * report the count.
 */
#include "volo-sim/output/row_output.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "volo-sim/output/failure.h"
#include "volo-sim/output/record_writer.h"

namespace volo::vsim {
namespace {

constexpr std::size_t block_size = 1 << 16;

}  // namespace

// Writes here bypass the stdio buffer, so what it still holds must go out first to keep the order.
RowOutput::RowOutput() : fd_(STDOUT_FILENO), name_("standard output") { standard_output().flush(); }

RowOutput::RowOutput(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}

void RowOutput::add(std::string_view bytes, bool row) {
  pending_ += bytes;
  pieces_.push_back({pending_.size(), row});
  if (pending_.size() >= block_size) flush();
}

void RowOutput::flush() {
  std::size_t written = 0;
  while (written < pending_.size()) {
    const ssize_t count = ::write(fd_, pending_.data() + written, pending_.size() - written);
    if (count < 0 && errno == EINTR) continue;
    // A count of 0 is treated as an error too, or the loop might never end.
    if (count <= 0) fail(count < 0 ? errno : EIO, written);
    written += static_cast<std::size_t>(count);
  }
  for (const Piece& piece : pieces_) rows_written_ += piece.row;
  pending_.clear();
  pieces_.clear();
}

void RowOutput::fail(int error, std::size_t written) {
  std::size_t whole = 0;  // the bytes of the pieces that went out whole
  for (const Piece& piece : pieces_) {
    // With pieces ending at 100 and 200 and 150 bytes written, `whole` stays at 100 and the 50
    // bytes after it are cut below.
    if (piece.end > written) break;
    whole = piece.end;
    rows_written_ += piece.row;
  }
  struct stat status {};
  if (whole < written && ::fstat(fd_, &status) == 0 && S_ISREG(status.st_mode)) {
    // The file ends where this block's writes took it (also when it is
    // opened for appending).
    const off_t end = ::lseek(fd_, 0, SEEK_CUR);
    if (end >= static_cast<off_t>(written)) {
      [[maybe_unused]] const int cut = ::ftruncate(fd_, end - static_cast<off_t>(written - whole));
    }
  }
  // Dropped so that a later flush does not write these bytes or count these rows again.
  pending_.clear();
  pieces_.clear();
  fail_input_output("cannot write " + name_ + ": " + std::strerror(error) + "; " +
                    std::to_string(rows_written_) + (rows_written_ == 1 ? " row" : " rows") +
                    " written");
}

}  // namespace volo::vsim
