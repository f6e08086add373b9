/*
 * Rejects by TERM alone first, then loads the database entry, if built in, just long enough to
 * query it.
 */
#include "platform/posix_terminfo.h"

#include <cstdlib>
#include <cstring>

#if VOLO_HAVE_TERMINFO
#include <term.h>  // last: it defines macros with common names
#endif

namespace volo::posix {

bool terminal_can_draw(int fd) {
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0' || std::strcmp(term, "dumb") == 0) return false;
#if VOLO_HAVE_TERMINFO
  // With a null status pointer, setupterm would print its error and exit the process instead of
  // returning.
  int status = 0;
  if (setupterm(term, fd, &status) != 0) return true;  // not in the database
  const char* addressing = tigetstr(const_cast<char*>("cup"));
  // tigetstr gives null for an absent capability, -1 for a name that is no string capability.
  const bool can = addressing != nullptr && addressing != reinterpret_cast<const char*>(-1);
  del_curterm(cur_term);
  return can;
#else
  (void)fd;
  return true;
#endif
}

}  // namespace volo::posix
