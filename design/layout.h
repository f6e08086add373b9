// Where every part of a design sits, and the sizes the designer left to the
// program: the layout of a design just read, whichever file it came from.
#pragma once

#include <string>

#include "design/model.h"

namespace volo::design {

// Places every stage and part from the nose tip, gives every "auto" radius
// its value (a body's from its neighbours, an inner part's from its parent's
// inside, a centering ring's hole from the inner tubes it holds) and finds the
// design's length; then checks that every size a part needs is there and
// positive. Throws DesignError naming the file, the line and the part.
void lay_out(Design& design);

// The diameter the aerodynamic coefficients and the margin's calibers are
// referred to: the largest body diameter, the nose cone's base, or the
// designer's own, as the design says.
double reference_diameter_m(const Design& design);

// The message text of a part ("part 'Body tube' (bodytube)").
std::string part_label(const Part& part);

}  // namespace volo::design
