// The pictures' files: the request handed to the drawing program through a
// pipe, its answer copied as it comes into a hidden file beside the target,
// which is renamed over the old one only once the program has ended well,
// every byte is written, the bytes begin as a file of the format does, and
// the file is closed.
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
#include <iterator>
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

// Why `path` cannot be started as the drawing program, or empty when it can:
// it must be an executable regular file.
std::string unusable_program(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::strerror(errno);
  if (!S_ISREG(st.st_mode)) return "it is not a regular file";
  if (::access(path.c_str(), X_OK) != 0) return "it is not executable";
  return "";
}

std::string checked_program(const std::string& path) {
  const std::string why = unusable_program(path);
  if (!why.empty()) {
    throw PlotError("cannot start the drawing program '" + path + "': " + why +
                    " (install volo-sim again)");
  }
  return path;
}

// The drawing program: beside this program (a build folder, or bin/ with
// both installed there), else in ../libexec/volo-sim. The first of the two
// that exists is the one: one that cannot be started is an error naming it.
std::string plot_program() {
  {
    const std::lock_guard<std::mutex> hold(program_lock);
    if (chosen_program) return checked_program(*chosen_program);
  }
  char self[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0)
    throw PlotError("cannot find the drawing program volo-sim-plot: /proc/self/exe unreadable");
  const std::string folder = folder_of(std::string(self, static_cast<std::size_t>(n)));
  const std::string beside = folder + "/volo-sim-plot";
  const std::string installed = folder + "/../libexec/volo-sim/volo-sim-plot";
  for (const std::string& candidate : {beside, installed}) {
    struct stat st {};
    if (::lstat(candidate.c_str(), &st) == 0) return checked_program(candidate);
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

// The signals that end a process which does not catch them, and that a user
// sends to stop one.
constexpr int ending_signals[] = {SIGINT, SIGTERM, SIGHUP};

// The hidden file being written and the drawing program writing it, for
// the signal handler: it removes the one and stops the other. One picture is
// drawn at a time.
char signal_temporary[PATH_MAX + 32];
volatile std::sig_atomic_t signal_temporary_set = 0;
volatile std::sig_atomic_t signal_child = 0;
volatile std::sig_atomic_t signal_interrupted = 0;
struct sigaction signal_before[std::size(ending_signals)];
bool signal_caught[std::size(ending_signals)];

extern "C" void on_ending_signal(int signal) {
  if (signal_temporary_set) ::unlink(signal_temporary);
  signal_temporary_set = 0;
  if (signal_child > 0) ::kill(static_cast<pid_t>(signal_child), SIGTERM);
  signal_interrupted = signal;
  // Then as the process would without this handler: the disposition it had
  // before is put back and the signal raised again, to be taken as this
  // handler returns (ending the process, unless it was caught before).
  for (std::size_t k = 0; k < std::size(ending_signals); ++k) {
    if (ending_signals[k] == signal && signal_caught[k]) {
      ::sigaction(signal, &signal_before[k], nullptr);
      signal_caught[k] = false;
    }
  }
  ::raise(signal);
}

sigset_t ending_signal_set() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : ending_signals) sigaddset(&set, signal);
  return set;
}

// The picture's file while it is written: a hidden file beside the target,
// renamed over it once whole, removed if anything fails, and removed too by
// a signal that ends the process meanwhile (SIGINT, SIGTERM, SIGHUP).
class TemporaryPicture {
 public:
  TemporaryPicture(const Target& target, const std::string& path) : path_(path) {
    const std::string folder = folder_of(target.path);
    const std::string name = target.path.substr(target.path.find_last_of('/') + 1);
    temporary_ = folder + "/." + name + ".XXXXXX";
    if (temporary_.size() >= sizeof signal_temporary) {
      throw PlotError(cannot_write(path, ENAMETOOLONG));
    }
    // The file and its handler come into being together: a signal between
    // the two is held back until the handler knows the file.
    const sigset_t ending = ending_signal_set();
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, &ending, &before);
    fd_ = ::mkostemp(temporary_.data(), O_CLOEXEC);
    const int error = errno;
    if (fd_ >= 0) {
      std::memcpy(signal_temporary, temporary_.c_str(), temporary_.size() + 1);
      signal_temporary_set = 1;
      signal_interrupted = 0;
      catch_signals();
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (fd_ < 0) throw PlotError(cannot_write(path, error));
    mode_t mode;
    if (target.mode) {
      mode = *target.mode;
    } else {
      const mode_t mask = ::umask(0);
      ::umask(mask);
      mode = 0666 & ~mask;
    }
    ::fchmod(fd_, mode);
    final_ = target.path;
  }
  ~TemporaryPicture() {
    if (fd_ >= 0) ::close(fd_);
    finish(false);
  }
  TemporaryPicture(const TemporaryPicture&) = delete;
  TemporaryPicture& operator=(const TemporaryPicture&) = delete;

  int fd() const { return fd_; }

  // Closes the file and renames it over the target; throws if it cannot.
  void commit() {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) throw PlotError(cannot_write(path_, errno));
    if (!finish(true)) throw PlotError(cannot_write(path_, errno));
  }

 private:
  void catch_signals() {
    struct sigaction action {};
    action.sa_handler = on_ending_signal;
    action.sa_mask = ending_signal_set();
    action.sa_flags = SA_RESTART;
    for (std::size_t k = 0; k < std::size(ending_signals); ++k) {
      ::sigaction(ending_signals[k], nullptr, &signal_before[k]);
      // A signal the process ignores stays ignored.
      signal_caught[k] = signal_before[k].sa_handler != SIG_IGN;
      if (signal_caught[k]) ::sigaction(ending_signals[k], &action, nullptr);
    }
  }

  // Renames the file over the target (or removes it), and gives the signals
  // back their dispositions; a signal that came meanwhile is taken after.
  bool finish(bool rename) {
    if (done_) return true;
    done_ = true;
    const sigset_t ending = ending_signal_set();
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, &ending, &before);
    bool renamed = false;
    int error = 0;
    if (signal_temporary_set) {
      renamed = rename && ::rename(temporary_.c_str(), final_.c_str()) == 0;
      error = errno;
      if (!renamed) ::unlink(temporary_.c_str());
      signal_temporary_set = 0;
    }
    for (std::size_t k = 0; k < std::size(ending_signals); ++k) {
      if (signal_caught[k]) ::sigaction(ending_signals[k], &signal_before[k], nullptr);
      signal_caught[k] = false;
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    errno = error;
    return renamed;
  }

  std::string path_;
  std::string temporary_;
  std::string final_;
  int fd_ = -1;
  bool done_ = false;
};

// What the drawing program did: its status, its messages, and the picture
// it wrote into the file (how many bytes, and the first of them).
struct ProgramResult {
  int status = 0;  // as waitpid gives it
  std::string errors;
  std::size_t size = 0;
  std::string head;
  int write_error = 0;  // the picture's file could not take a write
};

// The first bytes kept of the picture, enough to know its kind.
constexpr std::size_t head_size = 1024;
// The most of the drawing program's messages kept: its last line is shown.
constexpr std::size_t errors_kept = 1 << 16;

// Writes all of `bytes` to the file; false with errno set if it cannot.
bool write_all(int fd, const char* bytes, std::size_t size) {
  for (std::size_t done = 0; done < size;) {
    const ssize_t n = ::write(fd, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Starts the drawing program on the request and copies what it writes into
// `picture` as it comes, while it reads the request; keeps its messages.
// SIGPIPE (the program gone before reading all) is held back in this thread.
ProgramResult run_plot_program(const std::string& program, const std::string& request,
                               int picture) {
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
  // The program starts with no signal held back and the ending signals and
  // SIGPIPE at their defaults, whatever this thread holds or catches.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, defaults = ending_signal_set();
  sigemptyset(&none);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  if (spawned != 0) {
    ::close(in[1]);
    ::close(out[0]);
    ::close(err[0]);
    throw PlotError("cannot start the drawing program '" + program +
                    "': " + std::strerror(spawned));
  }
  signal_child = pid;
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
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) {
        ::close(reading[k]);
        reading[k] = -1;
        continue;
      }
      const auto got = static_cast<std::size_t>(n);
      if (k == 1) {
        if (result.errors.size() < errors_kept) result.errors.append(buffer, got);
        continue;
      }
      if (result.head.size() < head_size) {
        result.head.append(buffer, std::min(got, head_size - result.head.size()));
      }
      result.size += got;
      if (!write_all(picture, buffer, got)) {
        // The file takes no more: the program is stopped, its picture lost.
        result.write_error = errno;
        ::kill(pid, SIGTERM);
        ::close(reading[0]);
        reading[0] = -1;
      }
    }
  }
  for (int fd : {writing, reading[0], reading[1]}) {
    if (fd >= 0) ::close(fd);
  }
  while (::waitpid(pid, &result.status, 0) < 0 && errno == EINTR) {
  }
  signal_child = 0;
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

// Whether the picture's first bytes are those of a file of its format.
bool has_magic(const std::string& format, std::string_view head) {
  if (format == "png") return head.substr(0, 8) == "\x89PNG\r\n\x1a\n";
  if (format == "pdf") return head.substr(0, 5) == "%PDF-";
  // SVG: XML, after a byte-order mark and blanks, with an svg element.
  if (head.substr(0, 3) == "\xEF\xBB\xBF") head.remove_prefix(3);
  const std::size_t start = head.find_first_not_of(" \t\r\n");
  return start != std::string_view::npos && head[start] == '<' &&
         head.find("<svg") != std::string_view::npos;
}

// Why the program's answer is no picture of the format, or empty.
std::string not_a_picture(const std::string& program, const std::string& format,
                          const ProgramResult& result) {
  const std::string which = "the drawing program '" + program + "' ";
  if (result.size == 0) return which + "wrote an empty picture";
  if (has_magic(format, result.head)) return "";
  std::string upper = format;
  for (char& c : upper) c = static_cast<char>(c - 'a' + 'A');
  // The first bytes, those that are not printable ASCII as \xHH.
  std::string begins;
  for (unsigned char c : result.head.substr(0, 16)) {
    if (c >= 0x20 && c < 0x7F) {
      begins += static_cast<char>(c);
    } else {
      constexpr char digits[] = "0123456789abcdef";
      begins += "\\x";
      begins += digits[c >> 4];
      begins += digits[c & 15];
    }
  }
  return which + "wrote no " + upper + " picture (it begins '" + begins + "')";
}

void draw(const std::string& path, PictureRequest request) {
  check_plot_path(path);
  request.format = lower_extension(path);
  const std::string program = plot_program();
  const Target target = plot_target(path);
  // Past a file-size limit a write fails with EFBIG instead of ending the
  // process.
  std::signal(SIGXFSZ, SIG_IGN);
  TemporaryPicture picture(target, path);
  const ProgramResult result =
      run_plot_program(program, encode_picture_request(request), picture.fd());
  if (signal_interrupted != 0) {
    throw PlotError("the plot file '" + path + "' was not drawn: interrupted by signal " +
                    std::to_string(signal_interrupted));
  }
  if (result.write_error != 0) throw PlotError(cannot_write(path, result.write_error));
  if (!WIFEXITED(result.status) || WEXITSTATUS(result.status) != 0) {
    throw PlotError("cannot draw the plot file '" + path + "': " + reason(result));
  }
  const std::string why = not_a_picture(program, request.format, result);
  if (!why.empty()) throw PlotError("cannot draw the plot file '" + path + "': " + why);
  picture.commit();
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

void plot_landings(const std::string& path, std::span<const double> downrange_m,
                   std::span<const LandingCircle> circles, double wind_m_s,
                   const std::string& title, PlotSize size) {
  PictureRequest request = picture(PictureKind::landing, title, size);
  request.x = copy(downrange_m);
  request.circles.assign(circles.begin(), circles.end());
  request.wind_m_s = wind_m_s;
  draw(path, std::move(request));
}

void plot_rocket(const std::string& path, std::span<const PartOutline> outlines,
                 std::span<const AxisMark> marks, const std::string& title, PlotSize size) {
  PictureRequest request = picture(PictureKind::rocket, title, size);
  request.x_label = "from the nose tip (mm)";
  request.y_label = "mm";
  request.outlines.assign(outlines.begin(), outlines.end());
  request.marks.assign(marks.begin(), marks.end());
  draw(path, std::move(request));
}

}  // namespace volo::vsim
