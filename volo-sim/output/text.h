// Small operations on text that reading and writing share: blanks around a
// value, and text filled into lines of a width.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace volo::vsim {

// The blanks (spaces and tabs) around a value, as every reader ignores them.
std::string_view trimmed(std::string_view text);
// Nothing but blanks (or nothing at all).
bool is_blank(std::string_view text);
// Trimmed and in lower case (ASCII), as a column's name is matched.
std::string lower_trimmed(std::string_view text);

// The least number of letters to insert, delete or change to make `a` into
// `b` (Levenshtein's distance), for a "did you mean".
std::size_t edit_distance(std::string_view a, std::string_view b);

// `text` filled into lines of at most `width` columns, broken at spaces (a
// longer word has a line of its own), the lines after the first indented by
// `indent` blanks, joined by line ends, without one at the end.
std::string filled(std::string_view text, std::size_t width, std::size_t indent = 0);

}  // namespace volo::vsim
