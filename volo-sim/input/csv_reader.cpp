#include "volo-sim/input/csv_reader.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "volo-sim/output/failure.h"
#include "volo-sim/output/text.h"

namespace volo::vsim {
namespace {

constexpr int end_of_input = -1;
constexpr std::size_t buffer_size = 1 << 16;

std::vector<std::string> split(std::string_view text, char separator) {
  std::vector<std::string> fields;
  for (;;) {
    const std::size_t at = text.find(separator);
    fields.emplace_back(text.substr(0, at));
    if (at == std::string_view::npos) return fields;
    text.remove_prefix(at + 1);
  }
}

}  // namespace

CsvReader::CsvReader(int fd, std::string name, std::optional<char> separator)
    : fd_(fd), name_(std::move(name)), separator_(separator), buffer_(buffer_size) {}

bool CsvReader::refill() {
  if (at_end_) return false;
  if (recording_) {
    raw_.append(buffer_.data() + mark_, filled_ - mark_);
    mark_ = filled_;
  }
  for (;;) {
    if (stop_fd_ >= 0) {
      pollfd watched[2] = {{fd_, POLLIN, 0}, {stop_fd_, POLLIN, 0}};
      if (::poll(watched, 2, -1) < 0 && errno != EINTR) {
        fail_input_output(name_ + ": cannot be read: " + std::strerror(errno));
      }
      if (watched[1].revents != 0) {
        stopped_ = at_end_ = true;
        return false;
      }
    }
    const ssize_t count = ::read(fd_, buffer_.data(), buffer_.size());
    if (count < 0) {
      if (errno == EINTR) continue;
      fail_input_output(name_ + ": cannot be read: " + std::strerror(errno));
    }
    bytes_read_.fetch_add(static_cast<std::uint64_t>(count), std::memory_order_relaxed);
    if (count == 0) {
      at_end_ = true;
      return false;
    }
    position_ = mark_ = 0;
    filled_ = static_cast<std::size_t>(count);
    return true;
  }
}

int CsvReader::get() {
  if (position_ == filled_ && !refill()) return end_of_input;
  return static_cast<unsigned char>(buffer_[position_++]);
}

// The bytes are read again before those not read yet: where the buffer has
// room before them, in place, so that pushing back a few bytes costs a few.
void CsvReader::push_back(std::string_view bytes) {
  if (bytes.size() <= position_) {
    position_ -= bytes.size();
    std::memcpy(buffer_.data() + position_, bytes.data(), bytes.size());
    return;
  }
  std::vector<char> joined(bytes.begin(), bytes.end());
  joined.insert(joined.end(), buffer_.begin() + static_cast<std::ptrdiff_t>(position_),
                buffer_.begin() + static_cast<std::ptrdiff_t>(filled_));
  filled_ = joined.size();
  position_ = 0;
  if (joined.size() < buffer_size) joined.resize(buffer_size);
  buffer_ = std::move(joined);
}

// The first record's separator: scans its line (quotes taken as opening and
// closing in turn) and reads it again afterwards.
void CsvReader::detect_separator() {
  std::string scanned;
  std::size_t commas = 0;
  std::size_t semicolons = 0;
  bool in_quotes = false;
  bool any_text = false;
  for (int c = get(); c != end_of_input && scanned.size() <= record_limit; c = get()) {
    scanned += static_cast<char>(c);
    if (c == '"') in_quotes = !in_quotes;
    if (in_quotes) continue;
    if (c == '\n') {
      if (any_text) break;
      continue;
    }
    if (c != '\r') any_text = true;
    commas += c == ',';
    semicolons += c == ';';
  }
  push_back(scanned);
  separator_ = semicolons > commas ? ';' : ',';
}

bool CsvReader::next(CsvRecord& record) {
  record.fields.clear();
  record.problem.clear();
  if (first_) {
    first_ = false;
    // A byte order mark: EF BB BF.
    const int c = get();
    if (c == 0xEF) {
      if (get() != 0xBB || get() != 0xBF) {
        fail_input_output(name_ + ":1: the text is not CSV (a stray 0xEF byte)");
      }
    } else if (c != end_of_input) {
      unget();
    }
    if (!separator_) detect_separator();
  }

  int c = get();
  for (;; c = get()) {
    if (c == end_of_input) return false;
    if (c == '\n') {
      ++line_;
      continue;  // an empty line
    }
    if (c == '\r') {
      const int after = get();
      if (after == '\n') {
        ++line_;
        continue;
      }
      if (after != end_of_input) unget();
      // A lone CR ends nothing; it is kept as text.
    }
    break;
  }
  record.line = line_;
  std::string problem = read_record(record, c);
  if (stopped_) return false;  // the record may not be whole
  if (!problem.empty()) resynchronize(record, std::move(problem));
  return true;
}

std::string CsvReader::read_record(CsvRecord& record, int c) {
  const char separator = *separator_;
  std::vector<std::string>& fields = record.fields;
  // The record's bytes are kept from here (`c` is the one before position_,
  // or was read before a refill).
  recording_ = true;
  raw_.clear();
  if (position_ == 0) {
    raw_ += static_cast<char>(c);
    mark_ = 0;
  } else {
    mark_ = position_ - 1;
  }
  struct StopRecording {
    bool& recording;
    ~StopRecording() { recording = false; }
  } stop_recording{recording_};
  std::string field;
  bool quoted = false;     // the field began with a quote
  bool in_quotes = false;  // inside its quotes
  bool after_quotes = false;
  auto finish_field = [&] {
    fields.push_back(std::move(field));
    field.clear();
    quoted = in_quotes = after_quotes = false;
  };
  for (;; c = get()) {
    if (raw_.size() + (position_ - mark_) > record_limit) {
      return "a record longer than " + std::to_string(record_limit) + " bytes (a quote left open?)";
    }
    if (in_quotes) {
      if (c == end_of_input) return "a quoted field is not closed before the end";
      if (c == '"') {
        const int after = get();
        if (after == '"') {
          field += '"';
        } else {
          if (after != end_of_input) unget();
          in_quotes = false;
          after_quotes = true;
        }
        continue;
      }
      if (c == '\n') ++line_;
      field += static_cast<char>(c);
      continue;
    }
    if (c == separator) {
      finish_field();
      continue;
    }
    if (c == '\n' || c == end_of_input) {
      if (c == '\n') ++line_;
      if (!quoted && !field.empty() && field.back() == '\r') field.pop_back();
      finish_field();
      return {};
    }
    if (c == '\r' && after_quotes) continue;  // CR LF after a closing quote
    if (after_quotes) {
      if (c == ' ' || c == '\t') continue;
      std::string problem = std::string("expected ") +
                            (separator == ';' ? "a semicolon" : "a comma") +
                            " or the end of the line after a closing quote, found '" +
                            printable(std::string(1, static_cast<char>(c))) + "'";
      // On a later line than the record's first, it most likely comes of a
      // quote left open.
      if (line_ != record.line) {
        problem = "a quote is left open: " + problem + " on line " + std::to_string(line_);
      }
      return problem;
    }
    // A quote opens a quoted field at its start (after blanks); inside the
    // text of an unquoted field it is a plain character (25" tube).
    if (c == '"' && is_blank(field)) {
      field.clear();
      quoted = in_quotes = true;
      continue;
    }
    field += static_cast<char>(c);
  }
}

// A record that cannot be read is the line it began on; the bytes read after
// that line are read again as the records that follow.
void CsvReader::resynchronize(CsvRecord& record, std::string problem) {
  raw_.append(buffer_.data() + mark_, position_ - mark_);
  std::string_view line = raw_;
  const std::size_t line_end = line.find('\n');
  record.problem = std::move(problem);
  if (line_end != std::string_view::npos) {
    push_back(line.substr(line_end + 1));
    line = line.substr(0, line_end);
    line_ = record.line + 1;
  } else {
    // The rest of a line too long to keep.
    for (int c = get(); c != end_of_input; c = get()) {
      if (c == '\n') {
        ++line_;
        break;
      }
    }
  }
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  record.fields = split(line, *separator_);
}

}  // namespace volo::vsim
