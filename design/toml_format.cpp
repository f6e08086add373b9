#include "design/toml_format.h"

#include "design/error.h"

namespace volo::design {

Design parse_toml(std::string_view, const std::string& source) {
  throw DesignError(source + ": not a design; expected a ZIP archive, gzip or XML");
}

}  // namespace volo::design
