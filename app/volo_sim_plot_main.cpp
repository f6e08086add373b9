// volo-sim-plot: volo-sim's drawing program. It reads one picture request
// on standard input and writes the picture's file contents on standard
// output; a picture it cannot draw is one line on standard error and exit
// status 1. volo-sim starts it when a picture is drawn, so that volo-sim
// itself loads no drawing library.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <string>

#include "volo-sim/pictures/drawing/plot_drawing.h"

namespace {

int fail(const std::string& message) {
  std::fprintf(stderr, "volo-sim-plot: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main() {
  std::string bytes;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail("cannot read the picture request");
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  volo::vsim::PictureRequest request;
  if (!volo::vsim::decode_picture_request(bytes, request)) {
    return fail("standard input is not a picture request of this volo-sim");
  }
  std::string picture;
  try {
    picture = volo::vsim::draw_picture(request);
  } catch (const std::exception& error) {
    return fail(error.what());
  }
  for (std::size_t done = 0; done < picture.size();) {
    const ssize_t n = ::write(STDOUT_FILENO, picture.data() + done, picture.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail("cannot write the picture");
    done += static_cast<std::size_t>(n);
  }
  return 0;
}
