#include "volo-sim/output/samples_file.h"

#include <cerrno>
#include <cstring>

#include "volo-sim/output/failure.h"

namespace volo::vsim {

SamplesFile::SamplesFile(const std::string& path, const Record& columns)
    : path_(path), writer_(make_writer(OutputFormat::csv)) {
  file_ = std::fopen(path.c_str(), "wb");
  if (file_ == nullptr) fail("cannot be opened for writing");
  std::string header;
  writer_->header(header, columns);
  write(header);
}

SamplesFile::~SamplesFile() {
  if (file_ != nullptr) std::fclose(file_);
}

void SamplesFile::format(std::string& out, const Record& record) const {
  writer_->format(out, record);
}

void SamplesFile::write_row(std::string& text) {
  writer_->place(text);
  write(text);
}

void SamplesFile::add(const Record& record) {
  text_.clear();
  format(text_, record);
  write_row(text_);
}

void SamplesFile::close() {
  std::FILE* file = file_;
  file_ = nullptr;
  errno = 0;
  if (std::fclose(file) != 0) fail("cannot be written");
}

void SamplesFile::write(const std::string& text) {
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) fail("cannot be written");
}

void SamplesFile::fail(std::string_view what) {
  const int error = errno;
  fail_input_output(path_ + ": " + std::string(what) + ": " +
                    (error != 0 ? std::strerror(error) : "write failed"));
}

}  // namespace volo::vsim
