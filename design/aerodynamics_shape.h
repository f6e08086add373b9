// What the air sees of a design: its parts turned into the geometry of the
// aerodynamics (aerodynamics.h), placed from the nose tip.
#pragma once

#include "design/aerodynamics.h"
#include "design/model.h"

namespace volo::design {

// The outside of the top `stages` stages of a laid-out design (all of them
// for -1; a flight drops the lower ones as they separate): every modelled
// nose cone, body tube and transition in order, fin sets, tube fins, launch
// lugs and rail buttons, each with its finish's roughness and the
// designer's Cd where one is given (a part's override covering its
// children stands for them too; a stage's covering its parts stands for the
// whole stage), and the reference diameter the design names. Parts the
// flight does not model, and everything inside the body, are left out.
RocketShape aerodynamic_shape(const Design& design, int stages = -1);

}  // namespace volo::design
