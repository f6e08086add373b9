/*
 * Starts a program with its standard handles on pipes and collects what it writes and how it
 * ended; also makes the files and pipes that tests hand to it. run_process prepares the arguments
 * and environment, forks, and then serves all the pipes from one poll loop until both outputs are
 * closed, and only after that reaps the child. FullPipe fills a named pipe in its constructor and
 * remembers the count, so that its own filling can be told from later bytes.
 */
#include "tests/support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace volo::testing {

// The map leaves one entry for each name, in sorted order, and the changes go in after the
// inherited entries so that they win.
std::vector<std::string> child_environment(
    const std::map<std::string, std::optional<std::string>>& changes) {
  std::map<std::string, std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry = *e;
    // The first '=' ends the name, so "A=b=c" gives the name A and the value "b=c".
    auto eq = entry.find('=');
    if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  for (const auto& [name, value] : changes) {
    if (value) {
      env[name] = *value;
    } else {
      env.erase(name);
    }
  }
  std::vector<std::string> strings;
  for (const auto& [name, value] : env) strings.push_back(name + "=" + value);
  return strings;
}

// The pointers borrow the strings' own storage: the vector must outlive them and stay unchanged
// while they are in use.
std::vector<char*> string_pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

ProcessResult run_process(const std::string& path, const ProcessOptions& options) {
  int in[2], out[2], err[2];
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe");

  // Built before the fork, so that the child allocates no memory between fork and execve.
  std::vector<std::string> env_strings = child_environment(options.environment);
  std::vector<char*> envp = string_pointers(env_strings);
  std::vector<std::string> args{path};
  args.insert(args.end(), options.arguments.begin(), options.arguments.end());
  std::vector<char*> argv = string_pointers(args);

  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    if (options.close_input) {
      close(0);
    } else {
      dup2(in[0], 0);
    }
    if (options.close_outputs) {
      close(1);
      close(2);
    } else if (options.output_path) {
      const int file = open(options.output_path->c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(file, 1);
      close(file);
    } else {
      dup2(out[1], 1);
    }
    // Standard error stays on its pipe even when standard output goes to a file.
    if (!options.close_outputs) dup2(err[1], 2);
    // The copies on 0, 1 and 2 remain. If the child kept in[1], it would hold its own input open
    // and could not see its end.
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
    // Limits survive execve. Soft and hard limit are set alike, so an unprivileged program cannot
    // raise them again.
    if (options.file_size_limit) {
      const rlimit limit{static_cast<rlim_t>(*options.file_size_limit),
                         static_cast<rlim_t>(*options.file_size_limit)};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (options.memory_limit) {
      const rlimit limit{static_cast<rlim_t>(*options.memory_limit),
                         static_cast<rlim_t>(*options.memory_limit)};
      setrlimit(RLIMIT_AS, &limit);
    }
    execve(path.c_str(), argv.data(), envp.data());
    // _exit leaves out the exit handlers and the buffered output that the child copied from the
    // test process.
    _exit(127);
  }
  // The child's ends must be closed here too: a read reports the end of output only once every
  // write end is closed.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  // Writing to a child that has gone then fails with an error instead of ending the test process.
  // The setting stays in force after the call.
  signal(SIGPIPE, SIG_IGN);

  ProcessResult result;
  std::size_t written = 0;
  int in_fd = in[1];
  // Standard input is kept open for a signal that is still to be sent.
  bool signal_pending = options.signal.has_value() && !options.close_input;
  bool input_done = options.close_input || options.input.empty();
  // Input waits until the output's reader has gone.
  bool input_held = options.output_limit.has_value();
  // With nothing to write and no signal to wait for, the program sees the end of its input at
  // once.
  if (input_done && !signal_pending) {
    close(in_fd);
    in_fd = -1;
  }
  int out_fd = out[0], err_fd = err[0];
  while (out_fd >= 0 || err_fd >= 0) {
    pollfd fds[3];
    int n = 0;
    int out_index = -1, err_index = -1, in_index = -1;
    if (out_fd >= 0) {
      out_index = n;
      fds[n++] = {out_fd, POLLIN, 0};
    }
    if (err_fd >= 0) {
      err_index = n;
      fds[n++] = {err_fd, POLLIN, 0};
    }
    if (in_fd >= 0 && !input_done && !input_held) {
      in_index = n;
      fds[n++] = {in_fd, POLLOUT, 0};
    }
    // The 30 seconds are for one wait without any event, not for the whole run. A program killed
    // here is reported as 128 + 9 = 137.
    if (poll(fds, static_cast<nfds_t>(n), 30000) <= 0) {
      // A program that hangs fails its test instead of stopping the others.
      kill(pid, SIGKILL);
      break;
    }
    char buffer[4096];
    auto drain = [&](int index, int& fd, std::string& into) {
      // The end of output may show as POLLHUP without POLLIN; the read is still needed, as its 0
      // is what closes the descriptor and lets the loop end.
      if (index < 0 || !(fds[index].revents & (POLLIN | POLLHUP | POLLERR))) return;
      ssize_t got = read(fd, buffer, sizeof buffer);
      if (got > 0) {
        into.append(buffer, static_cast<std::size_t>(got));
      } else {
        close(fd);
        fd = -1;
      }
    };
    drain(out_index, out_fd, result.output);
    drain(err_index, err_fd, result.errors);
    // A read may bring more than the limit, so the rest is cut off. Closing the read end makes the
    // program's next write fail, and the input may now go out.
    if (options.output_limit && out_fd >= 0 && result.output.size() >= *options.output_limit) {
      result.output.resize(*options.output_limit);
      close(out_fd);
      out_fd = -1;
      input_held = false;
    }
    if (in_index >= 0 && (fds[in_index].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t put = write(in_fd, options.input.data() + written, options.input.size() - written);
      if (put > 0) written += static_cast<std::size_t>(put);
      // A partial write continues at `written` on a later round; an error means that the reader
      // has gone and ends the input.
      if (put <= 0 || written == options.input.size()) {
        input_done = true;
        if (!signal_pending) {
          close(in_fd);
          in_fd = -1;
        }
      }
    }
    // Searches all the output so far, so a text split between two reads is found. The flag is
    // cleared first, so the signal is sent once.
    if (signal_pending && result.output.find(options.signal->after_output) != std::string::npos) {
      signal_pending = false;
      const int ms = options.signal->delay_ms;
      timespec delay{ms / 1000, (ms % 1000) * 1000000L};
      nanosleep(&delay, nullptr);
      kill(pid, options.signal->signal);
    }
  }
  for (int fd : {in_fd, out_fd, err_fd}) {
    if (fd >= 0) close(fd);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // An exit with 3 gives 3, and an end by SIGTERM (15) gives 143.
  if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.status = 128 + WTERMSIG(status);
  return result;
}

TemporaryDirectory::TemporaryDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "volo-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so the pattern must be a writable string.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
  path_ = pattern;
}

TemporaryDirectory::~TemporaryDirectory() {
  std::error_code ignored;
  // The overload with an error code reports a failure without throwing, which a destructor must
  // not do.
  std::filesystem::remove_all(path_, ignored);
}

void make_fifo(const std::string& path) {
  if (mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("mkfifo");
}

void make_sparse_file(const std::string& path, long size) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const bool made = fd >= 0 && ftruncate(fd, size) == 0;
  // Closed before the throw, so that a failed ftruncate leaks no descriptor.
  if (fd >= 0) close(fd);
  if (!made) throw std::runtime_error("sparse file");
}

FullPipe::FullPipe(const std::string& path) {
  make_fifo(path);
  // The reader must come first: a non-blocking open for writing fails while a pipe has no reader.
  read_fd_ = open(path.c_str(), O_RDONLY | O_NONBLOCK);
  write_fd_ = open(path.c_str(), O_WRONLY | O_NONBLOCK);
  if (read_fd_ < 0 || write_fd_ < 0) throw std::runtime_error("open fifo");
  const std::string chunk(4096, 'F');
  // A small write goes in whole or not at all, so blocks of 4096 can stop with some room left;
  // single bytes then take up the rest.
  for (std::size_t size : {chunk.size(), std::size_t{1}}) {
    ssize_t put;
    while ((put = write(write_fd_, chunk.data(), size)) > 0)
      filled_ += static_cast<std::size_t>(put);
  }
}

FullPipe::~FullPipe() {
  close(read_fd_);
  close(write_fd_);
}

std::string FullPipe::bytes_after_filling() {
  std::string bytes;
  char buffer[4096];
  ssize_t got;
  // The test's own write end is open, so there is no end of file: the loop stops when the
  // non-blocking read finds the pipe empty.
  while ((got = read(read_fd_, buffer, sizeof buffer)) > 0)
    bytes.append(buffer, static_cast<std::size_t>(got));
  return bytes.size() > filled_ ? bytes.substr(filled_) : std::string();
}

std::string read_file(const std::string& path) {
  // Binary mode keeps the bytes as they are; a file that cannot be opened gives an empty string.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void write_file(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

bool file_exists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0;
}

}  // namespace volo::testing
