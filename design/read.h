// Reading a design file: the design program's .ork (a ZIP archive, a gzip
// stream or plain XML) or the project's own TOML, told apart by their first
// bytes, then laid out (see layout.h).
#pragma once

#include <string>
#include <string_view>

#include "design/model.h"

namespace volo::design {

// Throws DesignError: one line naming the file and, where there is one, the
// line or the part that is wrong.
Design read_design(const std::string& path);

// The same from text already in memory; `source` names it in messages.
Design parse_design(std::string_view text, const std::string& source);

}  // namespace volo::design
