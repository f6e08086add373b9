// The XML library's own start, run by its first reader rather than by the
// program's. The build moves the library's initializers (an object it
// constructs) into a section of their own, which the program's start does
// not run, so that a run that reads no XML maps none of the library (see the
// top CMakeLists.txt). Every reader of XML calls this first; it runs them
// once, whichever reader comes first.
#pragma once

#include <mutex>

// The bounds of that section. Weak: a build that links the library as it is
// has no such section, and its start runs them.
extern "C" {
extern void (*const __start_rarely_init[])() __attribute__((weak));
extern void (*const __stop_rarely_init[])() __attribute__((weak));
}

namespace volo::design {

// Inline, so that the program has one flag however many files call it.
inline void run_xml_library_initializers() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (auto* initializer = __start_rarely_init; initializer != __stop_rarely_init;
         ++initializer) {
      (*initializer)();
    }
  });
}

}  // namespace volo::design
