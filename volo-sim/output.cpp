/*
 * Sends bytes to stdout through one large buffer and turns write errors into failures, while the
 * other functions append CSV or JSON pieces to a caller's string. Buffered bytes may fail late, so
 * flush must follow the last write.
 */
#include "volo-sim/output.h"

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>

#include "volo-sim/failure.h"

namespace volo::vsim {
namespace {

[[noreturn]] void fail_write() {
  const int error = errno;
  fail_input_output(std::string("cannot write standard output: ") +
                    (error != 0 ? std::strerror(error) : "write failed"));
}

}  // namespace

void StandardOutput::write(std::string_view bytes) {
  if (bytes.empty()) return;
  // Cleared so that fail_write cannot report an older error; if it stays 0, the text is "write
  // failed".
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) fail_write();
}

void StandardOutput::flush() {
  errno = 0;
  // ferror also catches an error left by an earlier write.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) fail_write();
}

StandardOutput& standard_output() {
  static StandardOutput output = [] {
    // Static because stdout keeps using it after this function returns.
    static char buffer[1 << 16];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    return StandardOutput{};
  }();
  return output;
}

void append_csv_field(std::string& out, std::string_view field) {
  const bool quoted = field.find_first_of(",\"\r\n") != std::string_view::npos ||
                      (!field.empty() && (field.front() == ' ' || field.back() == ' '));
  if (!quoted) {
    out += field;
    return;
  }
  out += '"';
  // A quote is doubled: a"b becomes "a""b".
  for (char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

void append_json_string(std::string& out, std::string_view text) {
  out += nlohmann::json(std::string(text))
             .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void separator(std::string& out, bool& comma) {
  if (comma) out += ',';
  comma = true;
}

void json_key(std::string& out, bool& comma, std::string_view key) {
  separator(out, comma);
  out += '"';
  out += key;
  out += "\":";
}

}  // namespace volo::vsim
