// The files the tests of volo-sim's physical flights fly with: the C6-like
// test motor as a motor file (delays 3, 5 and 7 s) and a drag curve, in a
// temporary folder of their own.
#pragma once

#include <fstream>
#include <string>

#include "tests/support/process.h"

namespace volo::testing {

inline constexpr const char* c6_file =
    "; a test motor shaped like a C6\n"
    "C6X 18 70 3-5-7 0.0120 0.0240 Test\n"
    "0.03 1.0\n0.10 5.5\n0.18 12.0\n0.23 14.1\n0.28 11.2\n0.35 7.0\n0.45 5.4\n"
    "0.60 4.8\n0.90 4.6\n1.20 4.5\n1.50 4.5\n1.70 4.3\n1.80 2.0\n1.86 0.0\n";

struct Files {
  TemporaryDirectory dir;
  Files() {
    write("c6.eng", c6_file);
    write("curve.csv", "mach,cd\n0.3,0.45\n0.8,0.48\n1.05,0.78\n1.3,0.68\n2.0,0.52\n");
  }
  void write(const std::string& name, const std::string& text) const {
    std::ofstream(dir.file(name)) << text;
  }
  std::string operator()(const std::string& name) const { return dir.file(name); }
};

}  // namespace volo::testing
