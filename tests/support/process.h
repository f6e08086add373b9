// Runs the built program as a child process with its standard handles on
// pipes, for tests of whole redirected runs.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace volo::testing {

struct ProcessResult {
  int status = -1;     // exit status, or 128 + signal
  std::string output;  // standard output
  std::string errors;  // standard error
};

struct ProcessOptions {
  std::string input;           // written to standard input, then closed
  bool close_input = false;    // standard input closed from the start (<&-)
  bool close_outputs = false;  // standard output and error closed (>&- 2>&-)
  // Standard output opened on this path (such as /dev/full) instead of a pipe.
  std::optional<std::string> output_path;
  // A limit on the size of the files the program writes (RLIMIT_FSIZE).
  std::optional<long> file_size_limit;
  // A limit on the program's memory, in bytes of address space (RLIMIT_AS).
  std::optional<long> memory_limit;
  // The reader of standard output goes away once it has read this many bytes
  // (as `head -c` does); `input` is written only after that.
  std::optional<std::size_t> output_limit;
  std::map<std::string, std::optional<std::string>> environment;  // nullopt removes
  std::vector<std::string> arguments;                             // after the program's path
  // When set, standard input stays open after `input` until the program has
  // written `after_output` to standard output; `delay_ms` later it is sent
  // `signal`.
  struct Signal {
    std::string after_output;
    int signal = 15;
    int delay_ms = 0;
  };
  std::optional<Signal> signal;
};

ProcessResult run_process(const std::string& path, const ProcessOptions& options);

// This process's environment with the changes made (nullopt removes an
// entry), as the "NAME=value" strings a child is started with.
std::vector<std::string> child_environment(
    const std::map<std::string, std::optional<std::string>>& changes);

// Pointers to the strings, ended by a null pointer, as execve takes them.
std::vector<char*> string_pointers(std::vector<std::string>& strings);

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

// A named pipe at `path`.
void make_fifo(const std::string& path);

// A file of `size` bytes at `path` that takes no room: its size says it all,
// without the bytes (reading it gives zeros).
void make_sparse_file(const std::string& path, long size);

// A named pipe that is full before any program writes to it, so that a
// program's write to it waits; the test reads it only at the end.
class FullPipe {
 public:
  explicit FullPipe(const std::string& path);
  ~FullPipe();
  FullPipe(const FullPipe&) = delete;
  FullPipe& operator=(const FullPipe&) = delete;
  // Every byte written to the pipe after it was filled.
  std::string bytes_after_filling();

 private:
  int read_fd_ = -1;
  int write_fd_ = -1;
  std::size_t filled_ = 0;
};

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& content);
bool file_exists(const std::string& path);

}  // namespace volo::testing
