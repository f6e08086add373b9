// Drawing a picture with PLplot into memory: the bytes of the SVG, PNG or
// PDF file. Only volo-sim-plot links it.
#pragma once

#include <stdexcept>
#include <string>

#include "volo-sim/pictures/plot_request.h"

namespace volo::vsim {

// A picture that cannot be drawn here (a driver missing, a malformed
// request); what() is one line.
class DrawingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::string draw_picture(const PictureRequest& request);

}  // namespace volo::vsim
