// Reading the design program's XML into a Design: the rocket's stages and
// parts, its motor configurations and its stored simulations. Unknown
// elements are skipped; components this program does not model are kept for
// their mass and named in the design's warnings.
#pragma once

#include <string>
#include <string_view>

#include "design/model.h"

namespace volo::design {

// `source` names the text in messages ("rocket.ork", "simple.ork
// (rocket.ork)"). Throws DesignError with the line of what is wrong. The
// parts are not yet laid out (see layout.h).
Design parse_ork(std::string_view xml, const std::string& source);

}  // namespace volo::design
