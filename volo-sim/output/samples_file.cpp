/*
 * Sends records to one file as CSV: the constructor opens it and gathers the header, rows follow
 * through RowOutput, and close() must come last, since the destructor closes the descriptor
 * without flushing.
 */
#include "volo-sim/output/samples_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "volo-sim/output/failure.h"

namespace volo::vsim {

SamplesFile::SamplesFile(const std::string& path, const Record& columns)
    : path_(path), writer_(make_writer(OutputFormat::csv)) {
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    fail_input_output(path + ": cannot be opened for writing: " + std::strerror(errno));
  }
  output_.emplace(fd_, path);
  std::string header;
  writer_->header(header, columns);
  output_->text(header);
}

SamplesFile::~SamplesFile() {
  if (fd_ >= 0) ::close(fd_);
}

void SamplesFile::format(std::string& out, const Record& record) const {
  writer_->format(out, record);
}

void SamplesFile::write_row(std::string& text) {
  writer_->place(text);
  output_->row(text);
}

void SamplesFile::add(const Record& record) {
  text_.clear();
  format(text_, record);
  write_row(text_);
}

void SamplesFile::close() {
  output_->flush();
  const int fd = fd_;
  // Given up before the call, so the destructor does not close the descriptor again when the error
  // below is thrown; a failed flush() leaves it set for the destructor.
  fd_ = -1;
  if (::close(fd) != 0) {
    fail_input_output(path_ + ": cannot be written: " + std::strerror(errno));
  }
}

}  // namespace volo::vsim
