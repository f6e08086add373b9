// The project's own design file in TOML, for people without the design
// program: the same parts under the same names as the design program's XML,
// with lengths in millimetres, masses in grams, densities in g/cm^3 (bulk),
// g/m^2 (surface) and g/m (line), and angles in degrees. The README
// describes it.
#pragma once

#include <string>
#include <string_view>

#include "design/model.h"

namespace volo::design {

// Throws DesignError naming the line. The parts are not yet laid out.
Design parse_toml(std::string_view text, const std::string& source);

// The design in TOML; read back, it gives the same parts and figures, bit for
// bit. Radii left "auto" are written with their value ("auto 12.5").
std::string write_toml(const Design& design);

}  // namespace volo::design
