// Runs the built program as a child process with its standard handles on
// pipes, for tests of whole redirected runs.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace volo::testing {

struct ProcessResult {
  int status = -1;       // exit status, or 128 + signal
  std::string output;    // standard output
  std::string errors;    // standard error
};

struct ProcessOptions {
  std::string input;                   // written to standard input, then closed
  bool close_input = false;            // standard input closed from the start
  std::map<std::string, std::optional<std::string>> environment;  // nullopt removes
  std::vector<std::string> arguments;  // after the program's path
};

ProcessResult run_process(const std::string& path, const ProcessOptions& options);

// A fresh empty directory for a test's files, removed with the object.
class TemporaryDirectory {
 public:
  TemporaryDirectory();
  ~TemporaryDirectory();
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& content);
bool file_exists(const std::string& path);

}  // namespace volo::testing
