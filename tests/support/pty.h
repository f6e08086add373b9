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
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int master_ = -1;
  int slave_ = -1;
  std::optional<int> status_;
  termios initial_settings_{};
};

bool same_settings(const termios& a, const termios& b);

// Sleeps the given milliseconds.
void sleep_ms(int ms);

}  // namespace volo::testing
