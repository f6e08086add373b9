// Writing results: the three formats, standard output with its write
// errors, and the quoting of CSV fields and JSON strings.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace volo::vsim {

enum class OutputFormat { table, csv, json };

// Standard output, gathered in large blocks. A failed write is a Failure
// (input_output) naming standard output.
class StandardOutput {
 public:
  void write(std::string_view bytes);
  // Writes what is gathered and checks that it all went out.
  void flush();
};

StandardOutput& standard_output();

// A CSV field, quoted when it holds a comma, a quote, CR or LF, or begins or
// ends with a blank.
void append_csv_field(std::string& out, std::string_view field);
// A JSON string with its quotes; bytes that are not UTF-8 become U+FFFD.
void append_json_string(std::string& out, std::string_view text);

// A comma before every field or member but the first: `comma` says whether
// one is due, and is set.
void separator(std::string& out, bool& comma);
// "key": after a separator.
void json_key(std::string& out, bool& comma, std::string_view key);

}  // namespace volo::vsim
