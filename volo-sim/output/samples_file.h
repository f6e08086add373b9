// disperse's --samples-out FILE: one CSV row a sample, in sample order, the
// rows' text made where the flights are flown and written in order here,
// whole rows at a time (a full disk cuts the file back to its last whole row).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "volo-sim/output/record_writer.h"
#include "volo-sim/output/row_output.h"

namespace volo::vsim {

// A write that fails is an input_output Failure naming the file.
class SamplesFile {
 public:
  // Opens `path` and writes the header of `columns`' names.
  SamplesFile(const std::string& path, const Record& columns);
  ~SamplesFile();
  SamplesFile(const SamplesFile&) = delete;
  SamplesFile& operator=(const SamplesFile&) = delete;

  // The row of `record`, appended to `out`; safe from any thread.
  void format(std::string& out, const Record& record) const;
  // Writes a row format() made; the rows go in the order written.
  void write_row(std::string& text);
  void add(const Record& record);
  void close();

 private:
  std::string path_;
  int fd_ = -1;
  std::unique_ptr<RecordWriter> writer_;
  std::optional<RowOutput> output_;
  std::string text_;
};

}  // namespace volo::vsim
