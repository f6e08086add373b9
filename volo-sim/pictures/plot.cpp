// The pictures' files: the request handed to the drawing program through a
// pipe, its answer read back, and the file written under a temporary name in
// its own folder and renamed over the old one only once every byte is
// written and the file closed.
#include "volo-sim/pictures/plot.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <optional>

extern char** environ;

namespace volo::vsim {
namespace {

std::string lower_extension(const std::string& path) {
  const std::size_t dot = path.find_last_of('.');
  const std::size_t slash = path.find_last_of('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string extension = path.substr(dot + 1);
  for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return extension;
}

std::string cannot_write(const std::string& path, int error) {
  return "cannot write the plot file '" + path + "': " + std::strerror(error);
}

std::mutex program_lock;
std::optional<std::string> chosen_program;

std::string folder_of(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The drawing program: beside this program (a build folder, or bin/ with
// both installed there), else in ../libexec/volo-sim.
std::string plot_program() {
  {
    const std::lock_guard<std::mutex> hold(program_lock);
    if (chosen_program) return *chosen_program;
  }
  char self[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0)
    throw PlotError("cannot find the drawing program volo-sim-plot: /proc/self/exe unreadable");
  const std::string folder = folder_of(std::string(self, static_cast<std::size_t>(n)));
  const std::string beside = folder + "/volo-sim-plot";
  const std::string installed = folder + "/../libexec/volo-sim/volo-sim-plot";
  for (const std::string& candidate : {beside, installed}) {
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  throw PlotError("the drawing program volo-sim-plot is not in " + folder + " nor in " + folder +
                  "/../libexec/volo-sim (install volo-sim again)");
}

// Where the picture goes: `path`, or the file a symbolic link names.
// Throws unless it is a regular file that can be written, or a new file in
// a folder that can be written. Opens nothing, so a FIFO never blocks.
struct Target {
  std::string path;
  std::optional<mode_t> mode;  // an existing file's permissions, kept
};

Target plot_target(const std::string& path) {
  Target target{path, std::nullopt};
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) {
      throw PlotError("plot file '" + path +
                      "' is not a regular file (a pipe, device or folder); give a file to write");
    }
    if (::access(path.c_str(), W_OK) != 0) throw PlotError(cannot_write(path, errno));
    if (char* resolved = ::realpath(path.c_str(), nullptr)) {
      target.path = resolved;
      std::free(resolved);
    }
    target.mode = st.st_mode & 07777;
  } else if (errno != ENOENT) {
    throw PlotError(cannot_write(path, errno));
  }
  const std::string folder = folder_of(target.path);
  if (::access(folder.c_str(), W_OK | X_OK) != 0) throw PlotError(cannot_write(path, errno));
  return target;
}

// Reads the drawing program's answer while it reads the request. SIGPIPE
// (the program gone before reading all) is held back in this thread.
struct ProgramResult {
  int status = 0;  // as waitpid gives it
  std::string output;
  std::string errors;
};

ProgramResult run_plot_program(const std::string& program, const std::string& request) {
  int pipes[3][2];  // standard input, output and error of the program
  for (int k = 0; k < 3; ++k) {
    if (::pipe2(pipes[k], O_CLOEXEC) != 0) {
      const int error = errno;
      for (int open = 0; open < k; ++open) {
        ::close(pipes[open][0]);
        ::close(pipes[open][1]);
      }
      throw PlotError("cannot start the drawing program: " + std::string(std::strerror(error)));
    }
  }
  int* in = pipes[0];
  int* out = pipes[1];
  int* err = pipes[2];
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  if (spawned != 0) {
    ::close(in[1]);
    ::close(out[0]);
    ::close(err[0]);
    throw PlotError("cannot start the drawing program " + program + ": " + std::strerror(spawned));
  }
  sigset_t pipe_signal, old_mask;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_signal, &old_mask);
  ::fcntl(in[1], F_SETFL, O_NONBLOCK);

  ProgramResult result;
  std::size_t written = 0;
  int writing = in[1];
  if (request.empty()) {
    ::close(writing);
    writing = -1;
  }
  int reading[2] = {out[0], err[0]};
  std::string* into[2] = {&result.output, &result.errors};
  char buffer[1 << 16];
  while (writing >= 0 || reading[0] >= 0 || reading[1] >= 0) {
    pollfd fds[3] = {{writing, POLLOUT, 0}, {reading[0], POLLIN, 0}, {reading[1], POLLIN, 0}};
    if (::poll(fds, 3, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (writing >= 0 && fds[0].revents != 0) {
      const ssize_t n = ::write(writing, request.data() + written, request.size() - written);
      if (n > 0) written += static_cast<std::size_t>(n);
      if ((n < 0 && errno != EAGAIN && errno != EINTR) || written == request.size()) {
        ::close(writing);
        writing = -1;
      }
    }
    for (int k = 0; k < 2; ++k) {
      if (reading[k] < 0 || fds[k + 1].revents == 0) continue;
      const ssize_t n = ::read(reading[k], buffer, sizeof buffer);
      if (n > 0) {
        into[k]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        ::close(reading[k]);
        reading[k] = -1;
      }
    }
  }
  for (int fd : {writing, reading[0], reading[1]}) {
    if (fd >= 0) ::close(fd);
  }
  while (::waitpid(pid, &result.status, 0) < 0 && errno == EINTR) {
  }
  // A SIGPIPE raised while the signal was held is dropped, not delivered.
  const timespec now{0, 0};
  while (sigtimedwait(&pipe_signal, nullptr, &now) > 0) {
  }
  pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  return result;
}

// The drawing program's one-line reason, without its name.
std::string reason(const ProgramResult& result) {
  if (WIFSIGNALED(result.status)) {
    return "the drawing program ended by signal " + std::to_string(WTERMSIG(result.status));
  }
  std::string text = result.errors;
  while (!text.empty() && text.back() == '\n') text.pop_back();
  text =
      text.substr(text.find_last_of('\n') == std::string::npos ? 0 : text.find_last_of('\n') + 1);
  constexpr std::string_view prefix = "volo-sim-plot: ";
  if (text.compare(0, prefix.size(), prefix) == 0) text.erase(0, prefix.size());
  return text.empty() ? "the drawing program failed" : text;
}

void write_whole(const std::string& path, const std::string& bytes) {
  const Target target = plot_target(path);
  // Past a file-size limit a write fails with EFBIG instead of ending the
  // process.
  std::signal(SIGXFSZ, SIG_IGN);
  const std::string folder = folder_of(target.path);
  const std::string name = target.path.substr(target.path.find_last_of('/') + 1);
  std::string temporary = folder + "/." + name + ".XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) throw PlotError(cannot_write(path, errno));
  const auto fail = [&](int error) {
    ::unlink(temporary.c_str());
    throw PlotError(cannot_write(path, error));
  };
  mode_t mode;
  if (target.mode) {
    mode = *target.mode;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  ::fchmod(fd, mode);
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int error = n < 0 ? errno : ENOSPC;
      ::close(fd);
      fail(error);
    }
    done += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) fail(errno);
  if (::rename(temporary.c_str(), target.path.c_str()) != 0) fail(errno);
}

void draw(const std::string& path, PictureRequest request) {
  check_plot_path(path);
  request.format = lower_extension(path);
  const std::string program = plot_program();
  const ProgramResult result = run_plot_program(program, encode_picture_request(request));
  if (!WIFEXITED(result.status) || WEXITSTATUS(result.status) != 0) {
    throw PlotError("cannot draw the plot file '" + path + "': " + reason(result));
  }
  write_whole(path, result.output);
}

std::vector<double> copy(std::span<const double> values) {
  return std::vector<double>(values.begin(), values.end());
}

PictureRequest picture(PictureKind kind, const std::string& title, PlotSize size) {
  PictureRequest request;
  request.kind = kind;
  request.title = title;
  request.size = size;
  return request;
}

// The figure, or its marker, against the first quantity.
PictureRequest sweep_picture(PictureKind kind, const std::string& x_label,
                             std::span<const double> x, std::span<const double> values,
                             const std::string& title, PlotSize size,
                             std::span<const PointStatus> status, const PlotFigure& figure) {
  PictureRequest request = picture(kind, title, size);
  request.x_label = x_label;
  request.x = copy(x);
  request.series = {copy(values)};
  request.status.assign(status.begin(), status.end());
  request.figure = figure;
  return request;
}

}  // namespace

bool plotting_available() {
#ifdef VOLO_HAVE_PLPLOT
  return true;
#else
  return false;
#endif
}

void check_plot_path(const std::string& path) {
  if (!plotting_available()) {
    throw PlotError(
        "--plot needs PLplot, and this volo-sim was built without it "
        "(install libplplot-dev and plplot-driver-cairo, then build again)");
  }
  const std::string extension = lower_extension(path);
  if (extension != "svg" && extension != "png" && extension != "pdf") {
    throw PlotError("plot file '" + path + "' must end in .svg, .png or .pdf");
  }
}

void check_plot_file(const std::string& path) {
  check_plot_path(path);
  plot_target(path);
  plot_program();
}

void set_plot_program(std::string path) {
  const std::lock_guard<std::mutex> hold(program_lock);
  chosen_program = std::move(path);
}

void plot_flight(const std::string& path, const FlightTrace& trace, const std::string& title,
                 PlotSize size, std::span<const FlightEvent> events) {
  PictureRequest request = picture(PictureKind::flight, title, size);
  request.x = trace.time_s;
  request.series = {trace.height_m, trace.velocity_m_s, trace.acceleration_m_s2};
  if (!trace.downrange_m.empty()) request.series.push_back(trace.downrange_m);
  request.events.assign(events.begin(), events.end());
  draw(path, std::move(request));
}

void plot_sweep(const std::string& path, const std::string& x_label, std::span<const double> x,
                std::span<const double> values, const std::string& title, PlotSize size,
                std::span<const PointStatus> status, const PlotFigure& figure) {
  draw(path, sweep_picture(PictureKind::sweep, x_label, x, values, title, size, status, figure));
}

void plot_sweep_map(const std::string& path, const std::string& x_label, const std::string& y_label,
                    std::span<const double> x, std::span<const double> y,
                    std::span<const double> values, const std::string& title, PlotSize size,
                    std::span<const PointStatus> status, const PlotFigure& figure) {
  PictureRequest request =
      sweep_picture(PictureKind::sweep_map, x_label, x, values, title, size, status, figure);
  request.y_label = y_label;
  request.y = copy(y);
  draw(path, std::move(request));
}

void plot_histogram(const std::string& path, std::span<const double> apogee_m,
                    const std::string& title, PlotSize size, const std::string& x_label) {
  PictureRequest request = picture(PictureKind::histogram, title, size);
  request.x_label = x_label;
  request.x = copy(apogee_m);
  draw(path, std::move(request));
}

}  // namespace volo::vsim
