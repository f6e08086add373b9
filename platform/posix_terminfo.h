// What the system's terminal database says of a terminal.
#pragma once

namespace volo::posix {

// The terminal named by TERM can draw a screen: TERM is set, is not "dumb",
// and its entry in the terminal database has cursor addressing. A name the
// database does not know is taken to draw like the common terminals. Without
// the database in the build, TERM alone decides.
bool terminal_can_draw(int fd);

}  // namespace volo::posix
