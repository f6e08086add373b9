/*
 * Runs a program on a new pseudo-terminal and plays the user at the other end: typing, reading the
 * screen, resizing, sending signals. The constructor sets size and environment, then forks a child
 * that takes the slave side as its controlling terminal; as a job, that child forks again and
 * stands in for the shell. pid_ is the process to reap and program_ the one to signal, and they
 * differ only for a job. The test keeps both sides open, so the settings can still be read after
 * the program has ended.
 */
#include "tests/support/pty.h"

#include "tests/support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace volo::testing {

void sleep_ms(int ms) {
  timespec t{ms / 1000, (ms % 1000) * 1000000L};
  nanosleep(&t, nullptr);
}

PtyProcess::PtyProcess(const std::string& path, const PtyOptions& options) {
  // O_NOCTTY keeps the new terminal from becoming the test process's own controlling terminal.
  master_ = posix_openpt(O_RDWR | O_NOCTTY);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
    throw std::runtime_error("no pseudo-terminal");
  }
  const std::string slave_name = ptsname(master_);
  slave_ = open(slave_name.c_str(), O_RDWR | O_NOCTTY);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(options.rows);
  size.ws_col = static_cast<unsigned short>(options.columns);
  ioctl(master_, TIOCSWINSZ, &size);
  tcgetattr(slave_, &initial_settings_);

  auto changes = options.environment;
  // Leaves a TERM given by the caller alone, even one given as nullopt to have it removed.
  changes.try_emplace("TERM", "xterm");
  std::vector<std::string> env_strings = child_environment(changes);
  std::vector<char*> envp = string_pointers(env_strings);

  // Carries the job's process number from the shell back to the test, which is not the job's
  // parent and cannot learn it from fork.
  int report[2];
  if (pipe(report) != 0) throw std::runtime_error("pipe");
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork");
  if (pid_ == 0) {
    // Only the leader of a session that has no terminal yet can take one as its controlling
    // terminal.
    setsid();
    int tty = open(slave_name.c_str(), O_RDWR);  // becomes the controlling terminal
    ioctl(tty, TIOCSCTTY, 0);
    dup2(tty, 0);
    dup2(tty, 2);
    if (options.output_file) {
      int out = open(options.output_file->c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(out, 1);
      close(out);
    } else {
      dup2(tty, 1);
    }
    if (tty > 2) close(tty);
    close(master_);
    close(slave_);
    close(report[0]);
    if (options.as_job) {
      const pid_t job = fork();
      if (job == 0) {
        // The job makes itself the terminal's foreground before it runs, as
        // the shell below does for it, whichever of the two runs first: a
        // program started in the background would be stopped by its first
        // change of the terminal's settings.
        setpgid(0, 0);
        ::signal(SIGTTOU, SIG_IGN);
        // Still in a background group here, the job would be stopped by SIGTTOU for this call. The
        // default is restored afterwards because an ignored signal stays ignored through execve.
        tcsetpgrp(0, getpid());
        ::signal(SIGTTOU, SIG_DFL);
        close(report[1]);
        char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
        execve(path.c_str(), argv, envp.data());
        _exit(127);
      }
      // Parent and job both set the group, as either may run first; if the job already runs its
      // program, this call fails without effect, the group being set by then.
      setpgid(job, job);
      ::signal(SIGTTOU, SIG_IGN);
      tcsetpgrp(0, job);
      [[maybe_unused]] ssize_t n = write(report[1], &job, sizeof job);
      close(report[1]);
      int status = 0;
      // Without WUNTRACED a stopped job does not end this wait; only its exit or death does.
      while (waitpid(job, &status, 0) < 0 && errno == EINTR) {
      }
      _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    }
    close(report[1]);
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
    execve(path.c_str(), argv, envp.data());
    _exit(127);
  }
  // With this copy closed, the read below returns 0 instead of waiting forever if the shell ends
  // without reporting.
  close(report[1]);
  program_ = pid_;
  if (options.as_job && read(report[0], &program_, sizeof program_) != sizeof program_) {
    throw std::runtime_error("no job");
  }
  close(report[0]);
}

bool PtyProcess::stopped() const {
  std::ifstream stat("/proc/" + std::to_string(program_) + "/stat");
  std::string line;
  std::getline(stat, line);
  // The state letter follows the name in parentheses, as in "42 (a) b) T 1". The name may itself
  // hold a ')', so the last one is taken, and the letter is two places after it.
  const std::size_t after_name = line.rfind(')');
  return after_name != std::string::npos && after_name + 2 < line.size() &&
         line[after_name + 2] == 'T';
}

PtyProcess::~PtyProcess() {
  // Once wait has stored a status the process is reaped and its number may belong to another, so
  // nothing is killed then. SIGKILL also ends a stopped program.
  if (!status_ && pid_ > 0) {
    if (program_ != pid_) kill(program_, SIGKILL);
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
  if (slave_ >= 0) close(slave_);
}

void PtyProcess::send(const std::string& bytes) {
  // The bytes pass through the terminal's input handling: while it turns keys into signals, byte 3
  // (Ctrl-C) arrives as SIGINT.
  [[maybe_unused]] ssize_t n = write(master_, bytes.data(), bytes.size());
}

std::string PtyProcess::read_for(int ms) {
  std::string text;
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  // Output does not end the reading early: each round waits for what is left of the time, so a
  // call lasts about `ms` unless poll or read fails.
  for (;;) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The nanosecond part may be negative: from 5.9 s to 6.1 s gives 1000 - 800 = 200 ms.
    const long elapsed =
        (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
    if (elapsed >= ms) break;
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(ms - elapsed)) <= 0) break;
    char buffer[4096];
    ssize_t got = read(master_, buffer, sizeof buffer);
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  return text;
}

void PtyProcess::signal(int number) { kill(program_, number); }

std::optional<int> PtyProcess::wait(int ms, std::string* output) {
  // A child can be reaped only once, so later calls answer from the stored status.
  if (status_) return status_;
  // The step of 10 matches the 10 ms that read_for takes below. With `ms` 0 the child is still
  // checked once.
  for (int waited = 0; waited <= ms; waited += 10) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      if (WIFEXITED(status)) status_ = WEXITSTATUS(status);
      if (WIFSIGNALED(status)) status_ = 128 + WTERMSIG(status);
      // What the program wrote before it ended is all there already.
      for (std::string rest = read_for(20); !rest.empty(); rest = read_for(20)) {
        if (output != nullptr) output->append(rest);
      }
      return status_;
    }
    // Keep the terminal's output flowing, so the program never blocks on it.
    const std::string got = read_for(10);
    if (output != nullptr) output->append(got);
  }
  return std::nullopt;
}

void PtyProcess::resize(int rows, int columns) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  // A changed size makes the kernel send SIGWINCH to the terminal's foreground process group.
  ioctl(master_, TIOCSWINSZ, &size);
}

termios PtyProcess::settings() const {
  termios t{};
  tcgetattr(slave_, &t);
  return t;
}

// TCSANOW applies the settings at once, without waiting for pending output.
void PtyProcess::set_settings(const termios& settings) { tcsetattr(slave_, TCSANOW, &settings); }

bool same_settings(const termios& a, const termios& b) {
  // Compared field by field, since padding bytes in the structure could differ between equal
  // settings.
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

}  // namespace volo::testing
