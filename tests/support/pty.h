// The built program on a pseudo-terminal of the test's own, for tests that
// need a real terminal.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <map>
#include <optional>
#include <string>

namespace volo::testing {

struct PtyOptions {
  int rows = 30;
  int columns = 80;
  // Standard output goes to this file instead of the terminal.
  std::optional<std::string> output_file;
  std::map<std::string, std::optional<std::string>> environment;  // nullopt removes
  // The program runs as a job of a shell of the test's own: in a process
  // group of its own in the terminal's foreground, whose parent (standing
  // for the shell) is in the same session, so that job-control signals stop
  // it. The shell only waits for it and ends with its status.
  bool as_job = false;
};

class PtyProcess {
 public:
  PtyProcess(const std::string& path, const PtyOptions& options);
  ~PtyProcess();
  PtyProcess(const PtyProcess&) = delete;
  PtyProcess& operator=(const PtyProcess&) = delete;

  // Types bytes at the terminal.
  void send(const std::string& bytes);
  // What the program wrote to the terminal so far, read for up to `ms`.
  std::string read_for(int ms);
  void signal(int number);
  // The exit status (128 + signal when killed), or nullopt if it has not
  // ended within the time. What the program writes meanwhile is read, and
  // kept in `output` when one is given.
  std::optional<int> wait(int ms, std::string* output = nullptr);
  // The terminal's size changes, as when its window is resized.
  void resize(int rows, int columns);
  // The terminal's settings, as `stty -g` would show them.
  termios settings() const;
  // Its settings before the program started, which it must give back.
  const termios& initial_settings() const { return initial_settings_; }
  void set_settings(const termios& settings);
  // The program's process.
  pid_t pid() const { return program_; }
  // The program is stopped (by SIGTSTP, SIGSTOP and the like).
  bool stopped() const;

 private:
  pid_t pid_ = -1;  // the child: the program, or the shell it runs under
  pid_t program_ = -1;
  int master_ = -1;
  int slave_ = -1;
  std::optional<int> status_;
  termios initial_settings_{};
};

bool same_settings(const termios& a, const termios& b);

// Sleeps the given milliseconds.
void sleep_ms(int ms);

}  // namespace volo::testing
