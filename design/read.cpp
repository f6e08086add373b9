/*
 * Sends a design's text to the XML or the TOML reader by its first character after blanks, then
 * lays the parts out before returning the Design.
 */
#include "design/read.h"

#include "design/container.h"
#include "design/error.h"
#include "design/layout.h"
#include "design/ork_reader.h"
#include "design/toml_format.h"

namespace volo::design {

namespace {

// XML starts with '<', after a byte-order mark and blanks; TOML never does.
bool is_xml(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::size_t first = text.find_first_not_of(" \t\r\n");
  // Text that is empty or all blanks finds no character and goes to the TOML reader.
  return first != std::string_view::npos && text[first] == '<';
}

}  // namespace

Design parse_design(std::string_view text, const std::string& source) {
  Design design = is_xml(text) ? parse_ork(text, source) : parse_toml(text, source);
  lay_out(design);
  return design;
}

Design read_design(const std::string& path) {
  DesignText text = read_design_text(path);
  Design design = parse_design(text.text, text.source);
  return design;
}

}  // namespace volo::design
