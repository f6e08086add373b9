// How volo-sim stops: one exception type, caught once in main, which writes
// its one-line message and ends with its exit status. What reads many inputs
// (a batch's rows) says what is wrong as a Problem instead, without throwing,
// so that a bad row costs what a good one does.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace volo::vsim {

enum class ExitStatus {
  ok = 0,
  input_output = 1,  // a row, a file or an output could not be read or written
  usage = 2,         // an unknown option, a missing or unreadable quantity
};

// Text from a file or the command line as a message shows it: control bytes
// (a NUL, a line end) as \xHH, so that they neither cut nor break the line.
std::string printable(std::string_view text);

// The message is kept printable whatever text it quotes: what() is a C
// string, which a NUL would cut.
class Failure : public std::runtime_error {
 public:
  Failure(ExitStatus status, const std::string& message)
      : std::runtime_error(printable(message)), status_(status) {}
  ExitStatus status() const { return status_; }

 private:
  ExitStatus status_;
};

[[noreturn]] void fail_usage(const std::string& message);
[[noreturn]] void fail_input_output(const std::string& message);

// What a Failure would say, kept as a value.
struct Problem {
  ExitStatus status = ExitStatus::usage;
  std::string message;

  // The message kept printable, as a Failure's is.
  static Problem usage(std::string_view message) { return {ExitStatus::usage, printable(message)}; }
  static Problem input_output(std::string_view message) {
    return {ExitStatus::input_output, printable(message)};
  }
  // Throws it as a Failure.
  [[noreturn]] void raise() const;
};

// A value read, or the problem that kept it from being read.
template <class T>
class Read {
 public:
  Read(T value) : content_(std::move(value)) {}            // NOLINT: a value reads as its Read
  Read(Problem problem) : content_(std::move(problem)) {}  // NOLINT: and so does a problem

  explicit operator bool() const { return content_.index() == 0; }
  T& operator*() { return std::get<0>(content_); }
  const T& operator*() const { return std::get<0>(content_); }
  T* operator->() { return &std::get<0>(content_); }
  const T* operator->() const { return &std::get<0>(content_); }
  const Problem& problem() const { return std::get<1>(content_); }
  // The value, or the problem thrown as a Failure.
  T take() && {
    if (!*this) problem().raise();
    return std::move(std::get<0>(content_));
  }

 private:
  std::variant<T, Problem> content_;
};

// Nothing to give but whether it went well.
struct Done {};
inline Read<Done> done() { return Done{}; }

}  // namespace volo::vsim
